# Entry points for people; the scripts do the work.
.PHONY: run test bench clean
run:
	scripts/run
test:
	scripts/test
clean:
	rm -rf build
