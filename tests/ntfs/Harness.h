#pragma once
// What the NTFS enumerator tests share: a temporary tree that stands for the mounted volume, the
// scan's events set as during a scan, a message target on the test's thread that keeps every
// report, and the log's records.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fsenum/IFsEnum.h"
#include "log/Log.h"
#include "platform/testing/QueueMessageTarget.h"
#include "platform/Text.h"
#include "scan/Categories.h"
#include "scan/FileProperty.h"
#include "scan/ScanEvents.h"
#include "tests/log/Capture.h"

namespace ntfs_test {

// A shell command's exit status and what it printed on either stream.
struct Output {
  int status = -1;
  std::string text;
};

inline Output Shell(const std::string& command) {
  Output out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.text.append(buf, n);
  const int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Makes an NTFS image with tests/fixtures/make-ntfs-image.sh: `fill` (a script, empty for the
// standard tree) is run in the new volume through a mount at `staging`; `size` is mkntfs's, empty
// for the script's own. False with `skip` set where this machine has no FUSE or NTFS tools, false
// with `failure` set where the script failed.
inline bool MakeNtfsImage(const std::string& image, const std::string& staging,
                          const std::string& fill, std::string& skip, std::string& failure,
                          const std::string& size = {}) {
  const Output made =
      Shell((size.empty() ? std::string() : "NTFS_IMAGE_SIZE=" + size + " ") +
            Quote(std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/make-ntfs-image.sh") + " " +
            Quote(image) + " " + Quote(staging) + (fill.empty() ? "" : " " + Quote(fill)));
  if (made.status == 77) skip = "no FUSE or NTFS tools here: " + made.text;
  else if (made.status != 0) failure = "make-ntfs-image.sh failed: " + made.text;
  return made.status == 0;
}

// find's test for a name that matches one of the four categories' patterns, in parentheses.
inline std::string FindCategoryNames() {
  const char* patterns[] = {"doc", "docx", "xls", "xlsx", "ppt", "pptx", "pdf", "odf", "rtf",
                            "pst", "ost", "qbb", "qdb", "jpg", "jpeg", "png", "bmp", "gif",
                            "psd", "tiff", "mp3", "wav", "wma", "aac", "mpa", "m4a", "aiff",
                            "aif", "aifc", "avi", "3gp", "flv", "mkv", "mov", "mp4", "mpg",
                            "wmv", "m4v"};
  std::string names;
  for (const char* p : patterns)
    names += std::string(names.empty() ? "" : " -o") + " -iname '*." + p + "'";
  return "\\(" + names + " \\)";
}

// A fresh directory under the temp folder, removed with everything in it at the end.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-ntfs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    root = pattern;
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Makes the file (and its folders) with `size` bytes.
  void File(const std::string& relative, std::size_t size = 1) const {
    const auto path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
  std::wstring Wide() const { return platform::FromFsBytes(root.string()); }
  std::wstring Path(const std::string& relative) const {
    return platform::FromFsBytes((root / relative).string());
  }
  std::filesystem::path root;
};

// A suite whose cases share images made once, in the derived suite's SetUpTestSuite, below
// `dir`: it sets `skip` where the machine cannot make them and `failure` where making them failed,
// and every case then skips or fails at once.
template <class Suite>
class ImageSuite : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(failure.empty()) << failure;
  }

  static inline TempTree* dir = nullptr;
  static inline std::string skip, failure;
};

inline std::string Sha256(const std::string& file) {
  return Shell("sha256sum " + Quote(file) + " | cut -d' ' -f1").text;
}

// A suite whose cases share one image made by MakeNtfsImage, mounted read-only through ntfs-3g
// so that nothing but our own code could change it while it is read; `imageHash` is its digest
// from before the mount.
template <class Suite>
class MountedImageSuite : public ImageSuite<Suite> {
  using Base = ImageSuite<Suite>;

 protected:
  static void SetUpTestSuite() {
    Base::dir = new TempTree;
    image = (Base::dir->root / "volume.img").string();
    mount = (Base::dir->root / "mnt").string();
    if (!MakeNtfsImage(image, mount, {}, Base::skip, Base::failure)) return;
    imageHash = Sha256(image);
    const Output mounted = Shell("ntfs-3g -o ro " + Quote(image) + " " + Quote(mount));
    if (mounted.status != 0) {
      Base::skip = "cannot mount with ntfs-3g here: " + mounted.text;
      return;
    }
    mounted_ = true;
  }
  static void TearDownTestSuite() {
    if (mounted_) Shell("fusermount -u " + Quote(mount) + " || umount " + Quote(mount));
    mounted_ = false;
    Base::TearDownTestSuite();
  }

  static inline std::string image, mount, imageHash;
  static inline bool mounted_ = false;
};

struct Report {
  std::wstring category;
  scan::FileProperty record;
};

// Receives the file-found messages on the test's own thread (a send from the target's thread is
// handled at once).
class Collector {
 public:
  Collector()
      : m_target([this](const platform::Message& message) -> platform::LResult {
          auto* batch = message.Body<scan::FoundBatch>();
          if (message.id != scan::WM_ENUM_FILE_FOUND || batch == nullptr) return 0;
          for (const scan::FoundFile& file : batch->Files()) {
            reports.push_back({*file.category, file.record});
            if (afterReport) afterReport(reports.size());
          }
          return 0;
        }) {
    scan::NotifyWindow = m_target.Handle();
    scan::ForceEvent.Reset();
    scan::ResumeEvent.Set();
    scan::EnumFinished.Reset();
  }
  ~Collector() {
    scan::NotifyWindow = platform::kNoTarget;
    scan::ForceEvent.Reset();
    scan::EnumFinished.Set();
  }
  // The reported paths, sorted.
  std::vector<std::wstring> Paths() const {
    std::vector<std::wstring> out;
    for (const auto& r : reports) out.push_back(r.record.Path);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Handles the sends of enumerations on other threads, for up to `wait`; Wake ends the wait.
  void Pump(std::chrono::milliseconds wait) { m_target.PumpWait(wait); }
  void Wake() { m_target.Wake(); }

  std::vector<Report> reports;
  std::function<void(std::size_t count)> afterReport;

 private:
  platform::QueueMessageTarget m_target;
};

// One record as the tests look at it: its level, its location tag and its message.
struct LogRecord {
  std::uint32_t level = 0;
  std::wstring location;
  std::wstring message;
};

// Catches every record written from now on. The log is a process-wide object: its caching ends
// at the first capture and the capture stays installed; Take() hands over and forgets what came.
class LogCapture {
 public:
  LogCapture() {
    static std::shared_ptr<qlog_test::capture> installed = [] {
      auto c = std::make_shared<qlog_test::capture>();
      qlog::LogInstance().GetWriter().SetFormatter(std::make_shared<qlog_test::TagsFormatter>());
      qlog::LogInstance().GetWriter().AddDestination(c);
      qlog::LogInstance().EndCaching();
      return c;
    }();
    m_capture = installed;
    m_capture->take();
  }
  std::vector<LogRecord> Take() {
    std::vector<LogRecord> out;
    for (const std::wstring& text : m_capture->take()) {
      // "<level>|<location>|<thread id>|<message>"
      const auto a = text.find(L'|');
      const auto b = text.find(L'|', a + 1);
      const auto c = text.find(L'|', b + 1);
      LogRecord r;
      r.level = static_cast<std::uint32_t>(std::stoul(text.substr(0, a)));
      r.location = text.substr(a + 1, b - a - 1);
      r.message = text.substr(c + 1);
      out.push_back(r);
    }
    return out;
  }

 private:
  std::shared_ptr<qlog_test::capture> m_capture;
};

inline void AddBuiltInCategories(fsenum::IFsEnum& e) {
  for (int i = 0; i < scan::kCategoryCount; ++i)
    e.AddCategory(scan::CategoryName(i), scan::CategoryPatterns(i));
}

}  // namespace ntfs_test
