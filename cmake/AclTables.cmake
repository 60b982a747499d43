find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(SHELL_ACL_TABLES_TOOL ${CMAKE_CURRENT_LIST_DIR}/../native/shell/tools/acl_tables.py)

# shell_acl_tables(<target> PERMISSIONS <dir> CAPABILITIES <dir> PLATFORM <platform>
#                  WORKSPACE_HOST <host> FUNCTION_PREFIX <name>)
#
# Checks a program's permission and capability definitions, resolves the capabilities for the
# platform and makes the static library <target> with <name>_manifests() and
# <name>_grants(capabilities), which holds the grants of the capabilities it is given,
# declared in "<name>_acl_tables.hpp", and the header "<name>_commands.hpp" with one constant per
# command of the program's own manifest. A definition that does not check out fails the build.
function(shell_acl_tables target)
  cmake_parse_arguments(A "" "PERMISSIONS;CAPABILITIES;PLATFORM;WORKSPACE_HOST;FUNCTION_PREFIX" "" ${ARGN})
  foreach(required IN ITEMS PERMISSIONS CAPABILITIES PLATFORM WORKSPACE_HOST FUNCTION_PREFIX)
    if(NOT A_${required})
      message(FATAL_ERROR "shell_acl_tables(${target}): ${required} is required")
    endif()
  endforeach()
  file(GLOB definitions CONFIGURE_DEPENDS ${A_PERMISSIONS}/*.json ${A_CAPABILITIES}/*.json)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(outputs ${out_dir}/${A_FUNCTION_PREFIX}_acl_tables.hpp ${out_dir}/${A_FUNCTION_PREFIX}_acl_tables.cpp
    ${out_dir}/${A_FUNCTION_PREFIX}_commands.hpp)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter ${SHELL_ACL_TABLES_TOOL}
      --permissions ${A_PERMISSIONS} --capabilities ${A_CAPABILITIES} --platform ${A_PLATFORM}
      --define WORKSPACE_HOST=${A_WORKSPACE_HOST} --prefix ${A_FUNCTION_PREFIX} --out-dir ${out_dir}
    DEPENDS ${SHELL_ACL_TABLES_TOOL} ${definitions}
    COMMENT "Resolving the access-control tables of ${target}"
    VERBATIM)
  add_library(${target} STATIC ${outputs})
  target_include_directories(${target} PUBLIC ${out_dir})
  # The stock catalogue that the manifests join is made from the shell's facilities.
  target_link_libraries(${target} PUBLIC shell_core)
endfunction()
