# Run with cmake -P: writes <EMBED_OUTPUT_DIR>/<EMBED_FUNCTION>.hpp and .cpp, where
#
#   std::span<const std::span<const unsigned char>> <EMBED_FUNCTION>();
#
# returns the bytes of each file of the list EMBED_FILES, in the order given.

foreach(required IN ITEMS EMBED_OUTPUT_DIR EMBED_FUNCTION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_files.cmake: ${required} is required")
  endif()
endforeach()

string(REPEAT "0x[0-9a-f][0-9a-f]," 24 full_line)
set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS EMBED_FILES)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${full_line})" "\\1\n    " bytes "${bytes}")
  cmake_path(GET path FILENAME name)
  string(APPEND arrays "// ${name}\nstatic const unsigned char file_${index}[] = {\n    ${bytes}};\n\n")
  string(APPEND entries "    std::span<const unsigned char>{file_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${EMBED_OUTPUT_DIR}/${EMBED_FUNCTION}.hpp"
  "#pragma once\n\n#include <span>\n\n"
  "std::span<const std::span<const unsigned char>> ${EMBED_FUNCTION}();\n")
file(WRITE "${EMBED_OUTPUT_DIR}/${EMBED_FUNCTION}.cpp"
  "#include \"${EMBED_FUNCTION}.hpp\"\n\n#include <array>\n\n${arrays}"
  "static const std::array<std::span<const unsigned char>, ${index}> files{{\n${entries}}};\n\n"
  "std::span<const std::span<const unsigned char>> ${EMBED_FUNCTION}() { return files; }\n")
