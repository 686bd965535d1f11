# Thin wrapper over the CMake presets; the real build lives in CMakeLists.txt.
.PHONY: all deps build run test test-sanitize install package check-package bench clean format format-check deps-windows build-windows test-windows deps-fuzz fuzz

# Where `make install` puts the programs and their files.
PREFIX ?= /usr/local

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	./build/src/app/quorvane

test: build
	ctest --preset default

# The suite again under the address and undefined-behaviour sanitizers, which stop at the first
# fault they see; a separate build in build-sanitize/.
test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

# Every fuzz target for SECONDS seconds each under libFuzzer with the address and
# undefined-behaviour sanitizers (clang 14, a separate build in build-fuzz/); fails on the first
# crash, leak, hang or broken property and leaves its input in build-fuzz/fuzz-artifacts/.
SECONDS ?= 60

deps-fuzz:
	@scripts/install-deps.sh fuzz

fuzz: deps-fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz
	tests/fuzz/run.sh build-fuzz $(SECONDS)

install: build
	cmake --install build --prefix "$(PREFIX)"

# A Debian package of the two programs, in build-package/.
package: deps
	cmake --preset package
	cmake --build --preset package
	cd build-package && cpack -G DEB

# Builds the package, installs it, runs both programs from where it put them and removes it.
check-package:
	scripts/check-package.sh

bench: deps
	cmake --preset bench
	cmake --build --preset bench
	bench/run.sh build-bench

# The engine and quorvane-cli built for Windows with MinGW-w64; their tests run under Wine, and
# the command-line round trip compares the .exe's output files with the Linux build's.
deps-windows:
	@scripts/install-deps.sh windows

build-windows: deps-windows
	cmake --preset windows
	cmake --build --preset windows

test-windows: build build-windows
	ctest --preset windows
	WINEPREFIX=$(CURDIR)/build-windows/wineprefix scripts/windows-roundtrip.sh \
	  build/src/cli/quorvane-cli build-windows/src/cli/quorvane-cli.exe

clean:
	rm -rf build build-bench build-sanitize build-package build-windows build-fuzz

# The tree is kept as clang-format leaves it; CI refuses a file it would change.
format:
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format --dry-run --Werror
