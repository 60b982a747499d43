# Instrumented builds. QUENLIX_SANITIZE names the sanitizers of a build ("address,undefined" or
# "thread"); QUENLIX_FUZZ builds the libFuzzer targets with clang, ASan and UBSan. Both apply to
# every target, and such a build makes only the targets it runs: `unit_tests`, `engine_tests`
# or `fuzz_targets`.
set(QUENLIX_SANITIZE "" CACHE STRING "Sanitizers of an instrumented build, e.g. address,undefined or thread")
option(QUENLIX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(QUENLIX_SANITIZE)
  add_compile_options(-fsanitize=${QUENLIX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QUENLIX_SANITIZE})
endif()

if(QUENLIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUENLIX_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The test executables of each label, so that an instrumented build makes just those it runs.
add_custom_target(unit_tests)
add_custom_target(engine_tests)

# A libFuzzer target: SOURCE holds LLVMFuzzerTestOneInput; its seeds live in <source>_seeds/
# beside it (kept in the repository), and <source>.dict, when present, is its dictionary.
# SOURCES adds files of a module the target tests alone, so that it needs not link the rest.
# scripts/fuzz runs every target listed in fuzz_targets.txt for a bounded time.
add_custom_target(fuzz_targets)
set(FUZZ_TARGET_LIST ${CMAKE_BINARY_DIR}/fuzz_targets.txt)
file(WRITE ${FUZZ_TARGET_LIST} "")
function(shell_fuzz_target name)
  cmake_parse_arguments(F "" "SOURCE" "SOURCES;DEPS" ${ARGN})
  if(NOT QUENLIX_FUZZ)
    return()
  endif()
  get_filename_component(source ${F_SOURCE} ABSOLUTE)
  string(REGEX REPLACE "\\.cpp$" "" stem ${source})
  add_executable(${name} EXCLUDE_FROM_ALL ${source} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
  set(dict "")
  if(EXISTS ${stem}.dict)
    set(dict ${stem}.dict)
  endif()
  # One line per target: name, executable, seed directory, dictionary (may be empty).
  file(APPEND ${FUZZ_TARGET_LIST} "${name}\t${CMAKE_CURRENT_BINARY_DIR}/${name}\t${stem}_seeds\t${dict}\n")
endfunction()
