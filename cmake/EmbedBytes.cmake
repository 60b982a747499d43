# Files built into the program as bytes, in one of two forms:
#
# embed_text(<target> FILE <path> FUNCTION <name> [MADE_BY_BUILD])
#   The static library <target> with `std::string_view <name>();`, the bytes of <path>.
#   MADE_BY_BUILD: the file is written before the library is built, not yet at configure.
# embed_byte_list(<target> FILES <path>... FUNCTION <name>)
#   The static library <target> with
#   `std::span<const std::span<const unsigned char>> <name>();`, the bytes of each file in order.
#
# Either is declared in "<name>.hpp" and made again whenever a file changes. Run as a script
# (cmake -P) with EMBED_FORM (text or list), EMBED_FILES, EMBED_OUTPUT_DIR and EMBED_FUNCTION,
# this file writes the header and source themselves.

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPEAT "0x[0-9a-f][0-9a-f]," 24 line)
  set(arrays "")
  set(views "")
  set(index 0)
  foreach(path IN LISTS EMBED_FILES)
    file(READ "${path}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
    cmake_path(GET path FILENAME name)
    # The trailing zero keeps the array non-empty for an empty file; no view includes it.
    string(APPEND arrays "// ${name}\nconstexpr unsigned char kFile${index}[] = {\n    ${bytes}0};\n\n")
    string(APPEND views "    std::span<const unsigned char>{kFile${index}, sizeof kFile${index} - 1},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  set(header "${EMBED_OUTPUT_DIR}/${EMBED_FUNCTION}.hpp")
  set(source "${EMBED_OUTPUT_DIR}/${EMBED_FUNCTION}.cpp")
  if(EMBED_FORM STREQUAL "text")
    file(WRITE "${header}" "#pragma once\n\n#include <string_view>\n\nstd::string_view ${EMBED_FUNCTION}();\n")
    file(WRITE "${source}"
      "#include \"${EMBED_FUNCTION}.hpp\"\n\nnamespace {\n\n${arrays}}  // namespace\n\n"
      "std::string_view ${EMBED_FUNCTION}() {\n"
      "  return {reinterpret_cast<const char*>(kFile0), sizeof kFile0 - 1};\n}\n")
  else()
    file(WRITE "${header}"
      "#pragma once\n\n#include <span>\n\n"
      "std::span<const std::span<const unsigned char>> ${EMBED_FUNCTION}();\n")
    file(WRITE "${source}"
      "#include \"${EMBED_FUNCTION}.hpp\"\n\n#include <array>\n\nnamespace {\n\n${arrays}"
      "const std::array<std::span<const unsigned char>, ${index}> kFiles{{\n${views}}};\n\n"
      "}  // namespace\n\n"
      "std::span<const std::span<const unsigned char>> ${EMBED_FUNCTION}() { return kFiles; }\n")
  endif()
  return()
endif()

set(EMBED_BYTES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(embed_bytes_library target form function)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(outputs ${out_dir}/${function}.hpp ${out_dir}/${function}.cpp)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_COMMAND} -DEMBED_FORM=${form} "-DEMBED_FILES=${ARGN}" -DEMBED_OUTPUT_DIR=${out_dir}
      -DEMBED_FUNCTION=${function} -P ${EMBED_BYTES_SCRIPT}
    DEPENDS ${ARGN} ${EMBED_BYTES_SCRIPT}
    COMMENT "Embedding ${function}()"
    VERBATIM)
  add_library(${target} STATIC ${outputs})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()

function(embed_text target)
  cmake_parse_arguments(E "MADE_BY_BUILD" "FILE;FUNCTION" "" ${ARGN})
  foreach(required IN ITEMS FILE FUNCTION)
    if(NOT E_${required})
      message(FATAL_ERROR "embed_text(${target}): ${required} is required")
    endif()
  endforeach()
  if(NOT E_MADE_BY_BUILD AND NOT EXISTS "${E_FILE}")
    message(FATAL_ERROR "embed_text(${target}): ${E_FILE} does not exist")
  endif()
  embed_bytes_library(${target} text ${E_FUNCTION} ${E_FILE})
endfunction()

function(embed_byte_list target)
  cmake_parse_arguments(E "" "FUNCTION" "FILES" ${ARGN})
  if(NOT E_FUNCTION OR NOT E_FILES)
    message(FATAL_ERROR "embed_byte_list(${target}): FUNCTION and FILES are required")
  endif()
  embed_bytes_library(${target} list ${E_FUNCTION} ${E_FILES})
endfunction()
