// A main() for the fuzz harnesses without libFuzzer, for the test trees (any compiler,
// with or without the sanitizers): runs the harness on every file of the given corpus
// directories, then on MUTATIONS inputs made from them by a fixed-seed generator (bytes
// changed, inserted, dropped, inputs cut or joined), so that a test run is repeatable.
// Coverage-guided fuzzing stays with the libFuzzer build (`make fuzz`).
// Usage: replay MUTATIONS DIR...
#include <dirent.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// The longest input the libFuzzer runs use (run.sh's -max_len).
constexpr size_t kMaxLen = 128;

// The files of `dir` in name order (so the mutations below are the same on every run).
std::vector<Bytes> read_corpus(const char* dir) {
  std::vector<std::string> paths;
  if (DIR* d = opendir(dir)) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') paths.push_back(std::string(dir) + "/" + e->d_name);
    }
    closedir(d);
  } else {
    std::fprintf(stderr, "replay: cannot read %s\n", dir);
    std::exit(2);
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Bytes> inputs;
  for (const std::string& path : paths) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) continue;
    Bytes b;
    for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    inputs.push_back(std::move(b));
  }
  return inputs;
}

// xorshift64: a fixed sequence on every platform.
struct Rng {
  uint64_t s = 0x2026121309462026ull;
  uint32_t operator()() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 32);
  }
};

Bytes mutate(const std::vector<Bytes>& corpus, Rng& rng) {
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  Bytes b = corpus.empty() ? Bytes{} : corpus[pick(corpus.size())];
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    switch (pick(6)) {
      case 0:  // one byte anything
        if (!b.empty()) b[pick(b.size())] = static_cast<uint8_t>(rng());
        break;
      case 1:  // one bit
        if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 2:  // a byte inserted
        b.insert(b.begin() + static_cast<ptrdiff_t>(pick(b.size() + 1)), static_cast<uint8_t>(rng()));
        break;
      case 3:  // a byte dropped
        if (!b.empty()) b.erase(b.begin() + static_cast<ptrdiff_t>(pick(b.size())));
        break;
      case 4:  // cut short
        b.resize(pick(b.size() + 1));
        break;
      default:  // the tail of another input appended
        if (!corpus.empty()) {
          const Bytes& other = corpus[pick(corpus.size())];
          const size_t from = pick(other.size() + 1);
          b.insert(b.end(), other.begin() + static_cast<ptrdiff_t>(from), other.end());
        }
        break;
    }
  }
  if (b.size() > kMaxLen) b.resize(kMaxLen);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MUTATIONS DIR...\n", argv[0]);
    return 2;
  }
  const long mutations = std::strtol(argv[1], nullptr, 10);
  std::vector<Bytes> corpus;
  for (int i = 2; i < argc; ++i) {
    std::vector<Bytes> more = read_corpus(argv[i]);
    corpus.insert(corpus.end(), more.begin(), more.end());
  }
  for (const Bytes& b : corpus) LLVMFuzzerTestOneInput(b.data(), b.size());
  Rng rng;
  for (long i = 0; i < mutations; ++i) {
    const Bytes b = mutate(corpus, rng);
    LLVMFuzzerTestOneInput(b.data(), b.size());
  }
  std::printf("%zu corpus inputs and %ld mutations ran clean\n", corpus.size(), mutations);
  return 0;
}
