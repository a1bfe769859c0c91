# Entry points for people; the scripts do the work.
.PHONY: run test tsan bench clean
run:
	scripts/run
test:
	scripts/test
tsan:
	scripts/tsan
bench:
	scripts/bench
clean:
	rm -rf build
