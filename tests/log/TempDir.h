#pragma once
// A temporary folder for one test, removed afterwards, with a listing that shows what is in it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/HostFiles.h"

namespace qlog_test {

namespace stdfs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    // The base is taken once: tests point TMPDIR at their own folders for the code under test.
    static const stdfs::path base = stdfs::temp_directory_path();
    path_ = host_files::MakeTempFolder("qlog-test", base);
  }
  ~TempDir() {
    std::error_code ec;
    stdfs::remove_all(path_, ec);
  }
  const stdfs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // One line per entry below the folder, sorted: "name size" for files, "name -> target" for
  // links, "name/" for folders. Compared as a whole, a failure shows the difference.
  std::string Listing() const {
    std::vector<std::string> lines;
    for (const auto& e : stdfs::recursive_directory_iterator(path_)) {
      const std::string rel = e.path().lexically_relative(path_).string();
      if (e.is_symlink())
        lines.push_back(rel + " -> " + stdfs::read_symlink(e.path()).string());
      else if (e.is_directory())
        lines.push_back(rel + "/");
      else
        lines.push_back(rel + " " + std::to_string(e.file_size()));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

 private:
  stdfs::path path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace qlog_test
