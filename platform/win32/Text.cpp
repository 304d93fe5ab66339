#include "platform/Text.h"

#include "platform/common/Utf8.h"

namespace platform {

// Windows names files in UTF-16 units, and nothing makes them pair up: a name may hold a lone
// surrogate. The byte form is therefore WTF-8: UTF-8 for every valid character, and a lone
// surrogate as the three bytes UTF-8 would give its value. Every name survives
// FromFsBytes(ToFsBytes(name)) exactly. Bytes that are not such a form (they never come from the
// file system here) decode to U+FFFD.

namespace {
bool IsHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

std::wstring FromFsBytes(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  std::wstring out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(static_cast<wchar_t>(b));
      ++i;
      continue;
    }
    char32_t cp = 0;
    const size_t len = utf8::ReadSequence(p, n, i, cp);
    const bool ok = len != 0;
    if (!ok) {
      out.push_back(L'\xFFFD');
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      // A lone surrogate stands for itself (an encoded pair would have been written as four bytes).
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return out;
}

void AppendFsBytes(std::string& out, std::wstring_view text) {
  out.reserve(out.size() + text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<char32_t>(static_cast<unsigned short>(text[i]));
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (IsHigh(u) && i + 1 < text.size() &&
               IsLow(static_cast<unsigned short>(text[i + 1]))) {
      const char32_t low = static_cast<unsigned short>(text[++i]);
      utf8::Append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
    } else {
      utf8::Append(out, u);
    }
  }
}

// UTF-16 is the wide text here: every unit is kept as it is, paired or not.
void FromNtfsName(const unsigned char* bytes, std::size_t units, std::wstring& out) {
  out.resize(units);
  for (std::size_t i = 0; i < units; ++i)
    out[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

}  // namespace platform
