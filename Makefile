# Entry points for people; the scripts do the work.
.PHONY: run test bench clean
run:
	scripts/run
test:
	scripts/test
bench:
	scripts/bench
clean:
	rm -rf build
