/*
 * Wraps the appending conversion for callers that want a fresh string.
 */
#include "platform/Text.h"

namespace platform {

std::string ToFsBytes(std::wstring_view text) {
  std::string out;
  AppendFsBytes(out, text);
  return out;
}

}  // namespace platform
