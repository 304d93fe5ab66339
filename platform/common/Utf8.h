#pragma once
// The UTF-8 steps both systems' byte forms share (posix/Text.cpp: surrogate escape; win32/Text.cpp:
// WTF-8). Each system decides what a surrogate value means; these only read and write sequences.
#include <cstddef>
#include <string>

namespace platform::utf8 {

// Appends the UTF-8 bytes of `cp` (up to U+10FFFF; a surrogate value gets its three bytes).
inline void Append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads the multi-byte sequence that starts at p[i] (p[i] >= 0x80) of the n bytes at p: its
// length, with its value in `cp`; 0 when it is no sequence, is cut short, is an overlong form or
// goes past U+10FFFF. A sequence of a surrogate value is read like any other.
inline std::size_t ReadSequence(const unsigned char* p, std::size_t n, std::size_t i, char32_t& cp) {
  const unsigned char b = p[i];
  std::size_t len = 0;
  char32_t min = 0;
  if ((b & 0xE0) == 0xC0) {
    len = 2, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, cp = b & 0x07, min = 0x10000;
  }
  if (len == 0 || i + len > n) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  return cp < min || cp > 0x10FFFF ? 0 : len;
}

}  // namespace platform::utf8
