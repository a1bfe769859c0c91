# Entry points for people; the scripts do the work.
.PHONY: run test bench fuzz clean
run:
	scripts/run
test:
	scripts/test
bench:
	scripts/bench
fuzz:
	scripts/fuzz
clean:
	rm -rf build
