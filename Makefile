# The two commands of the README, plus benchmarks and fuzzing. Every target treats
# warnings as errors (CK_WERROR); the main build is Release, so the optimiser's
# warnings are seen too.
JOBS ?= 2
GEN := -G Ninja -DCK_WERROR=ON

.PHONY: all test demo bench fuzz build build-asan build-tsan build-fuzz clean

all: build

build:
	scripts/bootstrap.sh test
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=Release -DCK_BUILD_TESTS=ON -DCK_BUILD_TOOLS=ON -DCK_BUILD_BENCH=ON
	cmake --build build -j $(JOBS)

build-asan:
	scripts/bootstrap.sh test
	cmake -S . -B build-asan $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCK_SANITIZE=address,undefined -DCK_BUILD_TESTS=ON -DCK_BUILD_TOOLS=ON -DCK_BUILD_BENCH=OFF
	cmake --build build-asan -j $(JOBS)

# Only the thread test, under ThreadSanitizer, over the plain kernels: it looks for races
# in contexts, set-up, the job pool and the bands, and sees every access of the plain
# kernels (accesses wider than 16 bytes go unchecked), while the vector kernels' writes
# are checked against the plain ones, with guard bytes, at every level by the other tests.
build-tsan:
	scripts/bootstrap.sh test
	cmake -S . -B build-tsan $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCK_SANITIZE=thread -DCK_SIMD=OFF -DCK_BUILD_TESTS=ON -DCK_BUILD_BENCH=OFF -DCK_BUILD_TOOLS=OFF
	cmake --build build-tsan -j $(JOBS) --target test_threads

# The libFuzzer harnesses of fuzz/ (clang, ASan + UBSan).
build-fuzz:
	scripts/bootstrap.sh fuzz
	cmake -S . -B build-fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCK_FUZZ=ON -DCK_BUILD_TESTS=OFF -DCK_BUILD_BENCH=OFF -DCK_BUILD_TOOLS=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build-fuzz -j $(JOBS) --target fuzz_convert fuzz_frames fuzz_settings fuzz_filters

# Every test, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the thread test under ThreadSanitizer. The tests include the fuzz harnesses run
# over their corpus and a fixed set of its mutations; `make fuzz` does the fuzzing.
test: build build-asan build-tsan
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	build-tsan/tests/test_threads

# Each harness for FUZZ_SECONDS (default 300), two at a time; new inputs stay in
# build-fuzz/corpus. `fuzz/run.sh build-fuzz merge` folds them into the seed corpus.
FUZZ_SECONDS ?= 300
fuzz: build-fuzz
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh build-fuzz fuzz

demo:
	scripts/bootstrap.sh demo
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=Release -DCK_BUILD_TESTS=ON -DCK_BUILD_TOOLS=ON -DCK_BUILD_BENCH=ON
	cmake --build build -j $(JOBS) --target chromakit_tool
	build/tools/chromakit demo

# Speed and accuracy beside libyuv and swscale (installed by the bootstrap), on camera
# photographs from Debian packages (fetched once into PICTURES, see
# scripts/fetch_pictures.sh): the speed cases convert the largest of them, the accuracy
# tool the synthetic pictures and every photograph. Extra Google Benchmark flags go in
# BENCH_ARGS, e.g. BENCH_ARGS=--benchmark_filter=1920x1080.
PICTURES ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/chromakit/pictures
bench:
	scripts/bootstrap.sh bench
	scripts/fetch_pictures.sh "$(PICTURES)"
	cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DCK_BUILD_TESTS=OFF -DCK_BUILD_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target chromakit_bench chromakit_accuracy
	build-bench/bench/chromakit_bench --picture="$(PICTURES)" $(BENCH_ARGS)
	build-bench/bench/chromakit_accuracy "$(PICTURES)"

clean:
	rm -rf build build-asan build-bench build-tsan build-fuzz out
