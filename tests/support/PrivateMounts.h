#pragma once
// Mounts a test makes for itself (Linux): in a mount namespace of the test process's own, so that
// no other process sees them and none outlives the test, however it ends.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Runs a shell command; its output goes to `log` so that a failure can say what happened.
inline int Shell(const std::string& command, const std::filesystem::path& log) {
  const std::string line = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command + " >>'" + log.string() + "' 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Mounts made by the test, taken down in reverse order when it ends (a loop device is detached
// with its mount). The namespace is the test process's own, so a crash takes them away as well.
class Mounts {
 public:
  explicit Mounts(std::filesystem::path log) : m_log(std::move(log)) {}
  ~Mounts() {
    for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
      if (Shell("umount -d '" + it->first + "'", m_log) != 0) Shell("umount -l '" + it->first + "'", m_log);
  }
  Mounts(const Mounts&) = delete;
  Mounts& operator=(const Mounts&) = delete;
  // `how`: the mount command's arguments before the mount point.
  bool Mount(const std::string& how, const std::filesystem::path& point) {
    std::filesystem::create_directories(point);
    if (Shell("mount " + how + " '" + point.string() + "'", m_log) != 0) return false;
    m_points.emplace_back(point.string(), how);
    return true;
  }
  // Takes the last mount down and makes it again: nothing of it is left in the system's caches.
  bool RemountLast() {
    if (m_points.empty()) return false;
    const auto [point, how] = m_points.back();
    m_points.pop_back();
    if (Shell("umount -d '" + point + "'", m_log) != 0) return false;
    return Mount(how, point);
  }

 private:
  std::filesystem::path m_log;
  std::vector<std::pair<std::string, std::string>> m_points;  // point, how
};

// Why mounts cannot be made here; empty when they can. Moves the test process into a private
// mount namespace first (once).
inline std::string MountsImpossible() {
  static const std::string why = []() -> std::string {
    if (::geteuid() != 0) return "mounting needs root";
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace of its own: ") + std::strerror(errno);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("mounts cannot be made private: ") + std::strerror(errno);
    return "";
  }();
  return why;
}

}  // namespace test_support
