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

test: build
	ctest --preset default

bench: deps
	cmake --preset bench
	cmake --build --preset bench
	bench/run.sh build-bench

clean:
	rm -rf build build-bench

# The tree is kept as clang-format leaves it; CI refuses a file it would change.
format:
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format --dry-run --Werror
