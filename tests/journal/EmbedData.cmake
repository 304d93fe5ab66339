# cmake -DDATA=<folder> -DOUT=<file.cpp> -P EmbedData.cmake
# Writes every file of DATA into OUT as a byte array, so that the test programs carry the recording
# with them (under Wine the source tree is not reachable by path).
file(GLOB files RELATIVE ${DATA} ${DATA}/*)
list(SORT files)
set(arrays "")
set(table "")
set(n 0)
foreach(name ${files})
  file(READ ${DATA}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char k${n}[] = {${bytes} 0};\n")
  string(APPEND table "      {\"${name}\", k${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT}.new "// Generated from tests/journal/data by EmbedData.cmake.
#include \"tests/journal/RecordedData.h\"

namespace journal_test {
namespace {
${arrays}}  // namespace

const std::vector<RecordedFile>& RecordedFiles() {
  static const std::vector<RecordedFile> files = {
${table}  };
  return files;
}

}  // namespace journal_test
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
