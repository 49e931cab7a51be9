# Checks that the golden cases cover every method that the library registers,
# and that every file of the golden folder (outputs and scripts) belongs to a
# case, so that no recorded output is left behind unchecked.
#
#   cmake -DDDHOST=... -DLIBRARY=... "-DFILES=FILE ..." "-DMETHODS=METHOD ..." -P coverage.cmake
cmake_minimum_required(VERSION 3.25)

separate_arguments(files UNIX_COMMAND "${FILES}")
separate_arguments(methods UNIX_COMMAND "${METHODS}")
set(problems "")

execute_process(
  COMMAND "${DDHOST}" --library "${LIBRARY}" items
  OUTPUT_VARIABLE items
  RESULT_VARIABLE exit_code)
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "ddhost items: exit code ${exit_code}")
endif()
string(JSON count LENGTH "${items}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON kind GET "${items}" ${i} Kind)
  if(kind STREQUAL "Method")
    string(JSON name GET "${items}" ${i} Name)
    if(NOT name IN_LIST methods)
      list(APPEND problems "the method ${name} has no golden run")
    endif()
  endif()
endforeach()

file(GLOB_RECURSE present RELATIVE "${CMAKE_CURRENT_LIST_DIR}" "${CMAKE_CURRENT_LIST_DIR}/*.json")
foreach(file IN LISTS present)
  if(NOT file IN_LIST files)
    list(APPEND problems "${file} belongs to no case in tests/golden/CMakeLists.txt")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${problems}")
endif()
