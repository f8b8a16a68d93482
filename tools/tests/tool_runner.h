// Running the built tool from the end-to-end tests: a temporary folder per test, the
// tool's status and both output streams, and the folder's listing.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tool_test {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A test with its own temporary folder, which `run` uses for the captured streams.
class ToolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/chromakit_tool_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& name) const { return dir_ / name; }

  Result run(const std::vector<std::string>& args) const {
    std::string cmd = quote(CK_TOOL_PATH);
    for (const auto& a : args) {
      cmd += ' ';  // not " " + quote(a): GCC 12 at -O3 warns falsely (-Wrestrict) on that
      cmd += quote(a);
    }
    const fs::path out = dir_ / ".stdout", err = dir_ / ".stderr";
    cmd += " >" + quote(out) + " 2>" + quote(err) + " </dev/null";
    Result r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    r.out = read_text(out);
    r.err = read_text(err);
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  // Every file in the test folder (hidden temporaries included).
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

}  // namespace tool_test
