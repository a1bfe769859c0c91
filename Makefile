# Entry points for people; the scripts do the work.
.PHONY: run test tsan bench fuzz clean
run:
	scripts/run
test:
	scripts/test
tsan:
	scripts/tsan
bench:
	scripts/bench
fuzz:
	scripts/fuzz
clean:
	rm -rf build
