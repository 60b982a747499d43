include(GoogleTest)

# One static library per module: every .cpp in its folders but the *_test.cpp files, which
# become the module's own GoogleTest executable. New files are picked up without editing CMake.
function(shell_module name)
  cmake_parse_arguments(M "" "LAUNCHER" "DIRS;DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_LABELS" ${ARGN})
  set(all_sources "")
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND all_sources ${found})
  endforeach()
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "(_(test|fuzz|bench)|/main)\\.cpp$")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    # Libraries that only the module's sources include stay private, so their headers never
    # reach the modules above.
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${M_PRIVATE_DEPS} ${M_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    if(M_LAUNCHER)
      # Real-engine tests need a display and a session bus; the launcher provides both.
      set_property(TARGET ${name}_tests PROPERTY CROSSCOMPILING_EMULATOR ${M_LAUNCHER})
    endif()
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${M_TEST_LABELS}")
  endif()
endfunction()
