# Runs ddhost for one golden case and compares its standard output and exit
# code with the recorded ones; with -DUPDATE=1 it records them instead.
#
#   cmake -DDDHOST=... -DLIBRARY=... -DGOLDEN=FILE -DACTUAL=FILE -DEXIT_CODE=N
#         "-DARGS=ARG ARG ..." [-DUPDATE=1] -P golden.cmake
#
# ddhost runs in the folder of this script, so a script is named relative to
# it (scripts/NAME.json); the library is always named explicitly. The one
# thing of the machine in the output is the library's folder (`info`'s
# Library and ServerPath): it is written as <library folder>. Standard error
# is not compared, only shown when the case fails.
cmake_minimum_required(VERSION 3.25)

foreach(required DDHOST LIBRARY GOLDEN ACTUAL EXIT_CODE ARGS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "golden.cmake: -D${required}=... is missing")
  endif()
endforeach()

file(REAL_PATH "${LIBRARY}" library)
cmake_path(GET library PARENT_PATH library_folder)
separate_arguments(args UNIX_COMMAND "${ARGS}")

execute_process(
  COMMAND "${DDHOST}" --library "${library}" ${args}
  WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE exit_code)
string(REPLACE "${library_folder}" "<library folder>" output "${output}")

cmake_path(GET ACTUAL PARENT_PATH actual_folder)
file(MAKE_DIRECTORY "${actual_folder}")
file(WRITE "${ACTUAL}" "${output}")

if(UPDATE)
  cmake_path(GET GOLDEN PARENT_PATH golden_folder)
  file(MAKE_DIRECTORY "${golden_folder}")
  file(WRITE "${GOLDEN}" "${output}")
  message(STATUS "recorded ${GOLDEN}")
  if(NOT exit_code STREQUAL EXIT_CODE)
    message(FATAL_ERROR "ddhost ${ARGS}: exit code ${exit_code}, the case expects ${EXIT_CODE}; "
                        "if that is meant, change the case in tests/golden/CMakeLists.txt\n${errors}")
  endif()
  return()
endif()

set(failed FALSE)
if(NOT exit_code STREQUAL EXIT_CODE)
  message("ddhost ${ARGS}: exit code ${exit_code}, expected ${EXIT_CODE}")
  set(failed TRUE)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${GOLDEN}" "${ACTUAL}" RESULT_VARIABLE different)
if(different)
  message("ddhost ${ARGS}: the output differs from ${GOLDEN}")
  execute_process(COMMAND diff -u "${GOLDEN}" "${ACTUAL}")
  set(failed TRUE)
endif()
if(failed)
  if(errors)
    message("ddhost's standard error:\n${errors}")
  endif()
  message(FATAL_ERROR "the golden output does not match; after a deliberate change, record it anew with "
                      "`ninja -C <build> update_golden` and commit the files with the change")
endif()
