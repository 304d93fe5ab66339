# cmake -DPNG_DIR=<dir> [-DPNG2X_DIR=<dir>] -DOUT=<file.cpp> -P EmbedArtwork.cmake
# Turns every rendered PNG into a byte array and writes the lookup table by bitmap or icon number.
# File names: bmp<id>-<role>.png (one bitmap) and ico<id>-<size>.png (one size of an icon); the
# bitmaps of PNG2X_DIR are the same pictures at twice the size.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
file(GLOB pngs ${PNG_DIR}/*.png)
list(SORT pngs)
set(pngs2x "")
if(PNG2X_DIR)
  file(GLOB pngs2x ${PNG2X_DIR}/bmp*.png)
  list(SORT pngs2x)
endif()
set(arrays "")
set(bitmaps "")
set(bitmaps2x "")
set(icons "")
set(n 0)
foreach(png ${pngs} ${pngs2x})
  get_filename_component(name ${png} NAME_WE)
  if(NOT name MATCHES "^(bmp|ico)([0-9]+)-")
    message(FATAL_ERROR "artwork file without a number: ${png}")
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(id ${CMAKE_MATCH_2})
  file(READ ${png} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the array into lines of 32 bytes (CMake's expressions have no counted repeat).
  string(REPEAT "0x..," 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "// ${name}.png\nconst unsigned char kArt${n}[] = {\n${bytes}\n};\n")
  if(kind STREQUAL "bmp" AND png IN_LIST pngs2x)
    string(APPEND bitmaps2x "      {${id}u, {kArt${n}, ${size}u}},\n")
  elseif(kind STREQUAL "bmp")
    string(APPEND bitmaps "      {${id}u, {kArt${n}, ${size}u}},\n")
  else()
    string(APPEND icons "      {${id}u, {kArt${n}, ${size}u}},\n")
  endif()
  math(EXPR n "${n} + 1")
endforeach()

set(content "// Generated at build time from res/art/png by res/EmbedArtwork.cmake. Do not edit.
#include \"res/Artwork.h\"

#include <map>

namespace res {
namespace {
${arrays}
}  // namespace

std::span<const unsigned char> FindBitmap(unsigned id) {
  static const std::map<unsigned, std::span<const unsigned char>> table = {
${bitmaps}  };
  auto it = table.find(id);
  return it == table.end() ? std::span<const unsigned char>{} : it->second;
}

std::span<const unsigned char> FindBitmap2x(unsigned id) {
  static const std::map<unsigned, std::span<const unsigned char>> table = {
${bitmaps2x}  };
  auto it = table.find(id);
  return it == table.end() ? std::span<const unsigned char>{} : it->second;
}

std::vector<std::span<const unsigned char>> FindIcon(unsigned id) {
  static const std::multimap<unsigned, std::span<const unsigned char>> table = {
${icons}  };
  std::vector<std::span<const unsigned char>> sizes;
  auto [first, last] = table.equal_range(id);
  for (auto it = first; it != last; ++it) sizes.push_back(it->second);
  return sizes;
}

}  // namespace res
")
# Only touch the output when it changes, so an unchanged set of pictures rebuilds nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
