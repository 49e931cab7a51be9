cmake_minimum_required(VERSION 3.25)
# Checks that every project include and every link points down the layers:
#   host/  <-  base/  <-  variables/, commands/, methods/, menus/  <-  server/  <-  tools/
# Items of one layer may share headers and libraries with each other (an
# engine, shared texts), never with a layer above.
# Run as: cmake -DROOT=<top folder> -DLINKS=<links file> -P check_layers.cmake
# where the links file (written when the build is configured) holds one link
# a line: "FOLDER TARGET LINKED-FOLDER LINKED-TARGET".
set(allowed_host "host")
set(allowed_base "host;base")
set(allowed_items "host;base;variables;commands;methods;menus")
set(allowed_server "host;base;variables;commands;methods;menus;server")
set(allowed_tools "host;base;variables;commands;methods;menus;server;tools")
set(layers host base variables commands methods menus server tools)

# The layers that a folder's code may use; empty for a folder outside them
# (tests, benchmarks).
function(allowed_for folder out)
  string(REGEX MATCH "^[^/]+" top "${folder}")
  if(top MATCHES "^(variables|commands|methods|menus)$")
    set(${out} "${allowed_items}" PARENT_SCOPE)
  elseif(top IN_LIST layers)
    set(${out} "${allowed_${top}}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(faults "")
foreach(top IN LISTS layers)
  allowed_for(${top} allowed)
  file(GLOB_RECURSE sources "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" path "${line}")
      string(REGEX MATCH "^[^/]+" folder "${path}")
      if(NOT path MATCHES "/")
        continue()  # a header beside the file
      endif()
      if(NOT folder IN_LIST allowed)
        file(RELATIVE_PATH where "${ROOT}" "${source}")
        string(APPEND faults "  ${where} includes \"${path}\" from a layer above or beside it\n")
      endif()
    endforeach()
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
  allowed_for(${folder} allowed)
  string(REGEX MATCH "^[^/]+" linked_top "${linked_folder}")
  if(allowed AND NOT linked_top IN_LIST allowed)
    string(APPEND faults
           "  ${target} (${folder}) links ${linked_target} (${linked_folder}) from a layer above or beside it\n")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes and links against the direction of the layers:\n${faults}")
endif()
message(STATUS "every include and every link points down the layers")
