#include "platform/posix/MountInfo.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/SystemError.h"
#include "platform/Path.h"

namespace platform {
namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Splits off the next field. The kernel separates fields by exactly one blank (an empty source
// shows as two blanks in a row), so a run of blanks is not merged.
std::string_view NextField(std::string_view& line, bool& more) {
  // Tells an empty field from a missing one: "tmpfs  rw" gives "tmpfs", an empty field and "rw",
  // each with more set, and the next call clears it.
  more = !line.empty();
  std::size_t end = line.find(' ');
  std::string_view field = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
  return field;
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be the number: from_chars alone would accept "12x" as 12.
  return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseLine(std::string_view line, MountInfo& m) {
  bool more = false;
  std::string_view id = NextField(line, more);
  std::string_view parent = NextField(line, more);
  std::string_view dev = NextField(line, more);
  std::string_view root = NextField(line, more);
  std::string_view point = NextField(line, more);
  std::string_view options = NextField(line, more);
  if (!ParseNumber(id, m.mountId) || !ParseNumber(parent, m.parentId)) return false;
  std::size_t colon = dev.find(':');
  if (colon == std::string_view::npos || !ParseNumber(dev.substr(0, colon), m.major) ||
      !ParseNumber(dev.substr(colon + 1), m.minor))
    return false;
  // Fields missing from a short line arrive empty, so this test and ParseNumber refuse them
  // without looking at more.
  if (root.empty() || point.empty() || options.empty()) return false;
  // Optional fields (shared:N, master:N, ...) run up to the lone "-".
  for (;;) {
    std::string_view f = NextField(line, more);
    if (!more) return false;
    if (f == "-") break;
  }
  std::string_view type = NextField(line, more);
  if (!more || type.empty()) return false;
  // The source may rightly be empty, so only its presence is tested.
  std::string_view source = NextField(line, more);
  if (!more) return false;
  std::string_view super = NextField(line, more);
  if (!more) return false;
  // Decoding waits until the line is split, as a decoded blank inside a path would pass for a
  // separator.
  m.root = DecodeMountField(root);
  m.mountPoint = DecodeMountField(point);
  m.mountOptions = std::string(options);
  m.fsType = DecodeMountField(type);
  m.source = DecodeMountField(source);
  m.superOptions = DecodeMountField(super);
  return true;
}

}  // namespace

std::string DecodeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. Anything that is not a backslash with three
    // octal digits, or is above 255 like "\400", is copied as it stands.
    if (c == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) && IsOctal(field[i + 2]) &&
        IsOctal(field[i + 3])) {
      int v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      if (v <= 0xFF) {
        out.push_back(static_cast<char>(v));
        i += 3;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::vector<MountInfo> ParseMountInfo(std::string_view text) {
  std::vector<MountInfo> mounts;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    MountInfo m;
    // A line that does not parse is left out and the rest still count.
    if (ParseLine(line, m)) mounts.push_back(std::move(m));
  }
  return mounts;
}

std::vector<MountInfo> ReadMountInfo() {
  int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowLastError();
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      int saved = errno;
      ::close(fd);
      throw SystemError{static_cast<std::uint32_t>(saved)};
    }
    if (n == 0) break;
    // A line may straddle two reads, so parsing waits for the whole text.
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ParseMountInfo(text);
}

int FindMountOf(const std::vector<MountInfo>& mounts, std::string_view path) {
  if (!path.starts_with('/')) return -1;
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const std::string& point = mounts[i].mountPoint;
    if (!PathIsAtOrBelow(path, point)) continue;
    // The longest mount point wins, and the later of equals, which was mounted over the earlier:
    // with "/", "/mnt" and "/mnt" again, "/mnt/x" gives index 2.
    if (best < 0 || point.size() >= bestLength) {
      best = static_cast<int>(i);
      bestLength = point.size();
    }
  }
  return best;
}

MountTable MountTableOf(const std::vector<MountInfo>& mounts) {
  std::vector<std::string> points;
  points.reserve(mounts.size());
  for (const MountInfo& m : mounts) points.push_back(m.mountPoint);
  return MountTable(std::move(points));
}

MountTable MountTable::OfSystem() { return MountTableOf(ReadMountInfo()); }

}  // namespace platform
