# embed_text(<target> FILE <path> FUNCTION <name> [MADE_BY_BUILD])
#
# Makes the static library <target> holding the bytes of <path>, returned by
# `std::string_view <name>();`, declared in "<name>.hpp". The library is regenerated whenever the
# file changes. MADE_BY_BUILD: the file is written before the library is built, not yet at configure.
#
# Run as a script (cmake -P) with EMBED_INPUT, EMBED_OUTPUT_DIR and EMBED_FUNCTION, this file
# writes the header and source themselves.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${EMBED_INPUT}" hex HEX)
  # One byte per element; the trailing zero keeps the array non-empty for an empty file.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 24 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  file(WRITE "${EMBED_OUTPUT_DIR}/${EMBED_FUNCTION}.hpp"
    "#pragma once\n\n#include <string_view>\n\nstd::string_view ${EMBED_FUNCTION}();\n")
  file(WRITE "${EMBED_OUTPUT_DIR}/${EMBED_FUNCTION}.cpp"
    "#include \"${EMBED_FUNCTION}.hpp\"\n\n"
    "namespace {\nconstexpr unsigned char kBytes[] = {\n    ${bytes}0};\n}  // namespace\n\n"
    "std::string_view ${EMBED_FUNCTION}() {\n"
    "  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes - 1};\n}\n")
  return()
endif()

set(EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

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
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(outputs ${out_dir}/${E_FUNCTION}.hpp ${out_dir}/${E_FUNCTION}.cpp)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_COMMAND} -DEMBED_INPUT=${E_FILE} -DEMBED_OUTPUT_DIR=${out_dir}
      -DEMBED_FUNCTION=${E_FUNCTION} -P ${EMBED_TEXT_SCRIPT}
    DEPENDS ${E_FILE} ${EMBED_TEXT_SCRIPT}
    COMMENT "Embedding ${E_FILE} as ${E_FUNCTION}()"
    VERBATIM)
  add_library(${target} STATIC ${outputs})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
