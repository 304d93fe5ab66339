#pragma once
// Wide text and the file system's bytes.
//
// File names on Linux are arbitrary bytes. They are decoded as UTF-8; a byte that is not part of
// a valid UTF-8 sequence becomes the lone code point U+DC00 + byte (the "surrogate escape"), and
// encoding turns such a code point back into its byte. Every file name therefore survives the
// round trip FromFsBytes -> ToFsBytes exactly, and wide text from a decoded name can be used to
// open that file again.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

std::wstring FromFsBytes(std::string_view bytes);
std::string ToFsBytes(std::wstring_view text);
// The same, appended to `out` (whose memory a caller can keep from name to name).
void AppendFsBytes(std::string& out, std::wstring_view text);

// A name as NTFS stores it: `units` UTF-16 code units, little-endian, from `bytes`, as wide text
// in `out` (replaced). Windows keeps the very units, so a name that is not valid UTF-16 (a lone
// surrogate) still names its file. Linux combines each surrogate pair into its character and
// gives a lone surrogate as U+FFFD, as the mounted volume shows such a name.
void FromNtfsName(const unsigned char* bytes, std::size_t units, std::wstring& out);

// Plain UTF-8 for text that goes to a terminal, a JSON document or a list file: escaped bytes
// are written back as the bytes they stand for, so the output names the same file.
inline std::string ToUtf8(std::wstring_view text) { return ToFsBytes(text); }
inline std::wstring FromUtf8(std::string_view bytes) { return FromFsBytes(bytes); }

}  // namespace platform
