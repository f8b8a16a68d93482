# The two commands of the README, plus benchmarks and fuzzing.
JOBS ?= 2
GEN := -G Ninja

.PHONY: all test demo bench fuzz build build-asan clean

all: build

build:
	scripts/bootstrap.sh test
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

build-asan:
	scripts/bootstrap.sh test
	cmake -S . -B build-asan $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCK_SANITIZE=ON -DCK_BUILD_BENCH=OFF
	cmake --build build-asan -j $(JOBS)

# Every test, then every test again under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build build-asan
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

demo:
	scripts/bootstrap.sh demo
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS) --target chromakit_tool
	build/tools/chromakit demo

# Speed and accuracy beside libyuv and swscale (installed by the bootstrap). Extra
# Google Benchmark flags go in BENCH_ARGS, e.g. BENCH_ARGS=--benchmark_filter=1920x1080.
bench:
	scripts/bootstrap.sh bench
	cmake -S . -B build-bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DCK_BUILD_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target chromakit_bench chromakit_accuracy
	build-bench/bench/chromakit_bench $(BENCH_ARGS)
	build-bench/bench/chromakit_accuracy

clean:
	rm -rf build build-asan build-bench build-tsan build-fuzz out
