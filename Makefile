# Lexiclaw: the commands a player or developer needs. See README.md.
.PHONY: run test test-network bench screenshots servers deps clean definitions fuzz

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TEST_JOBS ?= $(JOBS)
FUZZ_SECONDS ?= 60
ARGS ?=
NETWORK_BUILD ?= build/release
NETWORK_MATCHES ?= 20
NETWORK_ROOMS ?= 5

deps:
	@tools/install-deps.sh

build/release/build.ninja: CMakeLists.txt CMakePresets.json | deps
	cmake --preset release

build/debug/build.ninja: CMakeLists.txt CMakePresets.json | deps
	cmake --preset debug

build/clang-debug/build.ninja: CMakeLists.txt CMakePresets.json | deps
	cmake --preset clang-debug

run: deps build/release/build.ninja
	cmake --build --preset release -j $(JOBS) --target lexiclaw
	./build/release/lexiclaw $(ARGS)

# What CI runs first: clang with ASan and UBSan, clang-tidy's findings as errors,
# every test (the GCC builds are the release preset and `cmake --preset debug`).
test: deps build/clang-debug/build.ninja
	cmake --build --preset clang-debug -j $(JOBS)
	cd build/clang-debug && LSAN_OPTIONS=suppressions=$(CURDIR)/tools/ci-lsan-suppressions.txt:$(LSAN_OPTIONS) \
	  ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

# Whole online matches, several rooms at once, over a delayed, lossy, cut network
# in namespaces (root).
# NETWORK_BUILD=build/clang-debug reuses the tree make test built.
test-network: deps $(if $(filter build/release,$(NETWORK_BUILD)),build/release/build.ninja)
	$(if $(filter build/release,$(NETWORK_BUILD)),cmake --build --preset release -j $(JOBS) --target lexiclaw lexiclaw-relay)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/ci-lsan-suppressions.txt:$(LSAN_OPTIONS) \
	  tests/network/bad-network.sh $(NETWORK_BUILD) $(NETWORK_MATCHES) $(NETWORK_ROOMS)

servers: deps build/release/build.ninja
	cmake --build --preset release -j $(JOBS) --target lexiclaw-relay lexiclaw-backend

bench: deps build/release/build.ninja
	cmake --build --preset release -j $(JOBS)
	@set -e; for b in build/release/bench/BM_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

screenshots: deps build/release/build.ninja
	cmake --build --preset release -j $(JOBS) --target lexiclaw
	tools/screenshots.sh build/release/lexiclaw docs/screenshots

# The Words page's glosses, from WordNet and the word lists (see data/README.md).
definitions: deps
	python3 tools/make_definitions.py

fuzz: deps
	FUZZ_BUILD_JOBS=$(JOBS) fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf build
