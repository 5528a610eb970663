# Set-up, build and run from a fresh machine: every target installs what it needs.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: deps run test bench test-tsan fuzz fuzz-replay clean

deps:
	@./tools/install-deps.sh

# Build optimised and run the program: the demonstration game unless ARGS
# gives the runner its own command line (e.g. ARGS="-game path/to/data.win").
run: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPKX_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS)
	./build/release/bin/make_demo build/release/demo.win
	./build/release/bin/runner $(if $(ARGS),$(ARGS),-game build/release/demo.win)

# Build with AddressSanitizer and UndefinedBehaviorSanitizer and run every test.
# The benchmarks are built too (not run), so that none can stop building unseen.
test: deps
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPKX_SANITIZE=ON -DPKX_BUILD_BENCH=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-replay

# The benchmarks, optimised.
bench: deps
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPKX_BUILD_TESTS=OFF -DPKX_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	for b in build/bench/bin/bench_*; do $$b || exit 1; done

# The threaded tests (among them the collector and the renderer, whose driver
# work runs on a thread of its own) under ThreadSanitizer (not part of CI).
TSAN_FILTER ?= Thread|Concurrent|Collector|ArtGenerator|GameSounds|D3D11|Renderer|OpenGL|Backing|VertexBatch
test-tsan: deps
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPKX_TSAN=ON
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '$(TSAN_FILTER)'

# The fuzz targets of tests/fuzz (clang, libFuzzer, both sanitizers, build/fuzz):
# fuzz runs each for FUZZ_SECONDS and stops at the first finding; fuzz-replay
# (part of test) runs each over its checked-in corpus only.
FUZZ_SECONDS ?= 60
fuzz: deps
	JOBS=$(JOBS) ./tools/fuzz.sh run $(FUZZ_SECONDS)
fuzz-replay: deps
	JOBS=$(JOBS) ./tools/fuzz.sh replay

clean:
	rm -rf build
