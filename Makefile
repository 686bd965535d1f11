# Thin wrapper over the CMake presets; the real build lives in CMakeLists.txt.
.PHONY: all deps build run test bench clean format format-check

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default

run: build
	./build/src/app/quorvane

# The suite runs twice: as built for users, and under the address and undefined-behaviour
# sanitizers, which stop at the first fault they see.
test: build
	ctest --preset default
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

bench: deps
	cmake --preset bench
	cmake --build --preset bench
	bench/run.sh build-bench

clean:
	rm -rf build build-bench build-sanitize

# The tree is kept as clang-format leaves it; CI refuses a file it would change.
format:
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format --dry-run --Werror
