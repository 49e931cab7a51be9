cmake_minimum_required(VERSION 3.25)
# Checks that every project include and every link points down the layers:
#   host/  <-  base/  <-  variables/, commands/, methods/, menus/  <-  server/  <-  tools/
# Items of one layer may share headers and libraries with each other (an
# engine, shared texts), never with a layer above.
# The tests follow the same order: a folder of tests/ belongs to the layer of
# the source folder it mirrors (tests/server/... to server/), the fault
# sweeps, fuzz targets and golden runs to tools/; a header of tests/support
# to the lowest layer its includes need, and a library there to the layer it
# names (its folder in the links file ends "@LAYER").
# The in-memory host (host/memory/) sits on the host layer but is the host
# programs' own: only ddhost (tools/), the tests and the benchmarks include
# or link it, never a folder of the component or the rest of host/.
# Inside tools/, ddhost's folders have an order of their own, lowest first:
#   json/  <-  io/  <-  library/  <-  run/  <-  cli/  <-  tools/ddhost.cpp (main)
# A file of tools/ includes, and a library of tools/ links, only its own
# folder's and those below; a folder of tools/ that the order does not name
# is a fault until it is given its place.
# Run as: cmake -DROOT=<top folder> -DLINKS=<links file> -P check_layers.cmake
# where the links file (written when the build is configured) holds one link
# a line: "FOLDER TARGET LINKED-FOLDER LINKED-TARGET".
set(layers host base variables commands methods menus server tools)
set(rank_host 0)
set(rank_base 1)
set(rank_variables 2)
set(rank_commands 2)
set(rank_methods 2)
set(rank_menus 2)
set(rank_server 3)
set(rank_tools 4)
set(tools_level_tests fault_sweep fuzz golden)
set(memory_host "host/memory")
set(tools_folders json io library run cli)

# The place in the order of tools' folders of a folder (relative to the top;
# a file's own folder): tools/ itself is on top, a folder of tools/ that the
# order does not name is -1, and a folder outside tools/ has none (empty).
function(tools_place_of folder out)
  set(place "")
  if(folder STREQUAL "tools")
    list(LENGTH tools_folders place)
  elseif(folder MATCHES "^tools/([^/]+)")
    list(FIND tools_folders "${CMAKE_MATCH_1}" place)
  endif()
  set(${out} "${place}" PARENT_SCOPE)
endfunction()

# Whether `path` (its folder `path_folder`) is out of the order of tools'
# folders for `own_folder`: one of them in no place, or it above.
function(against_tools_order own_folder path_folder out)
  tools_place_of("${own_folder}" own)
  tools_place_of("${path_folder}" place)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT own STREQUAL "" AND NOT place STREQUAL "")
    if(own EQUAL -1 OR place EQUAL -1 OR place GREATER own)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Whether a folder (relative to the top) may use the in-memory host: its own,
# tools/ and tests/.
function(may_use_memory_host folder out)
  if(folder MATCHES "^(${memory_host}|tools|tests)(/|@|$)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The rank of the layer that a folder (relative to the top) belongs to, or
# empty for one outside them (benchmarks, tests/layering). Headers of
# tests/support take their rank from support_rank_<file>.
function(rank_of folder out)
  set(rank "")
  if(folder MATCHES "@(.+)$")
    set(rank "${rank_${CMAKE_MATCH_1}}")
  elseif(folder MATCHES "^tests/support/(.+)$")
    set(rank "${support_rank_${CMAKE_MATCH_1}}")
  elseif(folder MATCHES "^tests/([^/]+)")
    if(CMAKE_MATCH_1 IN_LIST layers)
      set(rank "${rank_${CMAKE_MATCH_1}}")
    elseif(CMAKE_MATCH_1 IN_LIST tools_level_tests)
      set(rank "${rank_tools}")
    endif()
  elseif(folder MATCHES "^([^/]+)" AND CMAKE_MATCH_1 IN_LIST layers)
    set(rank "${rank_${CMAKE_MATCH_1}}")
  endif()
  set(${out} "${rank}" PARENT_SCOPE)
endfunction()

# The project includes of a file: those that name a folder.
function(includes_of source out)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/[^\"]+\"")
  list(TRANSFORM lines REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Each header of tests/support needs the highest layer of what it includes,
# other support headers with theirs.
file(GLOB support_files RELATIVE "${ROOT}/tests/support" "${ROOT}/tests/support/*.h" "${ROOT}/tests/support/*.cpp")
foreach(file IN LISTS support_files)
  set(support_rank_${file} 0)
  includes_of("${ROOT}/tests/support/${file}" support_includes_${file})
endforeach()
set(changed TRUE)
while(changed)
  set(changed FALSE)
  foreach(file IN LISTS support_files)
    foreach(path IN LISTS support_includes_${file})
      rank_of("${path}" rank)
      if(NOT rank STREQUAL "" AND rank GREATER support_rank_${file})
        set(support_rank_${file} ${rank})
        set(changed TRUE)
      endif()
    endforeach()
  endforeach()
endwhile()

set(faults "")
set(sources "")
foreach(top IN LISTS layers ITEMS tests)
  file(GLOB_RECURSE found "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
  list(APPEND sources ${found})
endforeach()
foreach(source IN LISTS sources)
  file(RELATIVE_PATH where "${ROOT}" "${source}")
  rank_of("${where}" own)
  if(own STREQUAL "")
    continue()
  endif()
  includes_of("${source}" paths)
  may_use_memory_host("${where}" memory_host_allowed)
  get_filename_component(where_folder "${where}" DIRECTORY)
  foreach(path IN LISTS paths)
    rank_of("${path}" rank)
    get_filename_component(path_folder "${path}" DIRECTORY)
    against_tools_order("${where_folder}" "${path_folder}" against)
    if(rank STREQUAL "" OR rank GREATER own)
      string(APPEND faults "  ${where} includes \"${path}\" from a layer above or beside it\n")
    elseif(against)
      string(APPEND faults "  ${where} includes \"${path}\" from a folder of tools/ above it or in no place\n")
    elseif(NOT memory_host_allowed AND path MATCHES "^${memory_host}/")
      string(APPEND faults "  ${where} includes \"${path}\" of the in-memory host\n")
    endif()
  endforeach()
endforeach()

if(NOT EXISTS "${LINKS}")
  message(FATAL_ERROR "no links file \"${LINKS}\": configure the build first")
endif()
file(STRINGS "${LINKS}" links)
foreach(link IN LISTS links)
  string(REPLACE " " ";" link "${link}")
  list(GET link 0 folder)
  list(GET link 1 target)
  list(GET link 2 linked_folder)
  list(GET link 3 linked_target)
  rank_of("${folder}" own)
  rank_of("${linked_folder}" rank)
  against_tools_order("${folder}" "${linked_folder}" against)
  if(NOT own STREQUAL "" AND (rank STREQUAL "" OR rank GREATER own))
    string(APPEND faults
           "  ${target} (${folder}) links ${linked_target} (${linked_folder}) from a layer above or beside it\n")
  elseif(against)
    string(APPEND faults
           "  ${target} (${folder}) links ${linked_target} (${linked_folder}) from a folder of tools/ above it or in no place\n")
  elseif(NOT own STREQUAL "" AND linked_folder STREQUAL memory_host)
    may_use_memory_host("${folder}" memory_host_allowed)
    if(NOT memory_host_allowed)
      string(APPEND faults "  ${target} (${folder}) links ${linked_target} (${linked_folder}), the in-memory host\n")
    endif()
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes and links against the direction of the layers:\n${faults}")
endif()
message(STATUS "every include and every link points down the layers")
