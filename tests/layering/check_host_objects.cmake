cmake_minimum_required(VERSION 3.25)
# Checks that the component makes host objects only through hart::New<T>(),
# which has the host library make them (host/host_classes.h), and shares no
# object that it made itself (an integer array comes from hart::NewIntArray):
# an object made inside the component keeps code of the component (the
# count that keeps it alive, its release) and may outlive it when a host
# unloads the component. Run as: cmake -DROOT=<top folder> -P check_host_objects.cmake
set(faults "")
foreach(layer base variables commands methods menus server)
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "MakeHostObject|make_shared|allocate_shared")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH where "${ROOT}" "${source}")
      string(STRIP "${line}" line)
      string(APPEND faults "  ${where}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Host objects made inside the component (use hart::New<T>() or hart::NewIntArray):\n${faults}")
endif()
message(STATUS "the component makes host objects only through hart::New")
