// A temporary folder for one test, removed with everything in it afterwards,
// and a way to call a body without a window.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "commands/bodies.h"

namespace tvk::testing {

class TempTree {
public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tvk-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string operator/(std::string_view rel) const { return root_ + "/" + std::string(rel); }

  // Writes `bytes` at `rel`, making the folders on the way.
  std::string file(std::string_view rel, std::string_view bytes = {}) const {
    std::string path = *this / rel;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string dir(std::string_view rel) const {
    std::string path = *this / rel;
    std::filesystem::create_directories(path);
    return path;
  }
  // A file of `size` bytes of 'x' without writing them all (sparse).
  std::string sized(std::string_view rel, std::uint64_t size) const {
    std::string path = file(rel);
    std::filesystem::resize_file(path, size);
    return path;
  }
  std::string read(std::string_view rel) const { return slurp(*this / rel); }

  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

private:
  std::string root_;
};

// Calls a body as the command layer would, with no window behind it.
template <typename Body, typename Args>
Result<Json> call(Body body, const Args& args) {
  Caller caller{"main", nullptr};
  Context context{caller};
  return body(context, args);
}

inline std::string error_of(const Result<Json>& result) {
  return result ? "<ok: " + result.value().dump() + ">" : result.error().message();
}

}  // namespace tvk::testing
