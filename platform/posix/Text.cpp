#include "platform/Text.h"

#include "platform/common/Utf8.h"

namespace platform {

namespace {
constexpr wchar_t kEscapeBase = 0xDC00;

}  // namespace

std::wstring FromFsBytes(std::string_view bytes) {
  // Every byte gives at most one unit, so the result is written in place and cut to length: this
  // runs for every path a scan reports.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  std::wstring out(n, L'\0');
  wchar_t* o = out.data();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      *o++ = static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const size_t len = utf8::ReadSequence(p, n, i, cp);
    // Encoded surrogates are not valid UTF-8 either; escaping every invalid byte keeps the round
    // trip exact.
    const bool ok = len != 0 && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      *o++ = static_cast<wchar_t>(cp);
      i += len;
    } else {
      *o++ = static_cast<wchar_t>(kEscapeBase + b);
      ++i;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

void AppendFsBytes(std::string& out, std::wstring_view text) {
  out.reserve(out.size() + text.size());
  for (wchar_t wc : text) {
    const auto cp = static_cast<char32_t>(wc);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
      out.push_back(static_cast<char>(cp - kEscapeBase));
    } else if (cp > 0x10FFFF) {
      utf8::Append(out, 0xFFFD);
    } else {
      utf8::Append(out, cp);
    }
  }
}

void FromNtfsName(const unsigned char* bytes, std::size_t units, std::wstring& out) {
  out.clear();
  const auto unit = [bytes](std::size_t i) -> char32_t { return bytes[2 * i] | (bytes[2 * i + 1] << 8); };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00)));
        ++i;
        continue;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    out.push_back(static_cast<wchar_t>(c));
  }
}

}  // namespace platform
