# Entry points for people and CI. Each target installs missing packages first.
JOBS ?= $(shell nproc)

.PHONY: run test deps format includes native win32 native-test win32-test fuzz-test dist dist-test bench clean

run: deps win32
	tools/run-main-job.sh

test: deps format includes native-test win32-test fuzz-test dist-test
	@echo "All native, fuzz and Windows tests passed."

deps:
	@tools/install-deps.sh

format:
	tools/check-format.sh

includes:
	tools/check-includes.sh

native:
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

native-test: native
	ctest --preset native -j $(JOBS)

win32:
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -j $(JOBS)

win32-test: win32
	tools/win32-tests.sh

fuzz-test:
	tools/fuzz-smoke.sh

# The setup program, the zip and the Debian package, in build/dist/.
dist: deps win32
	JOBS=$(JOBS) tools/make-dist.sh

dist-test: dist
	xvfb-run -a tests/dist/dist-tests.sh

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	tools/run-benchmarks.sh

clean:
	rm -rf build
