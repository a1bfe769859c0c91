# Fails when a source of an engine layer includes an engine folder that does not lie below it.
#   cmake -DLAYER=<name> -DALLOWED=<folder;...> -DFILES=<file;...> [-DSTAMP=<file>] -P CheckLayerIncludes.cmake
# Folders are named as they follow "engine/" in an include ("framework", "voices"); "." stands for
# the files directly in engine/, "processorsdk" for the packet tools beside the engine.

cmake_minimum_required(VERSION 3.25)
set(broken "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(engine|processorsdk)/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    if(included MATCHES "^processorsdk/")
      set(folder "processorsdk")
    elseif(included MATCHES "^engine/([^/]+)/")
      set(folder "${CMAKE_MATCH_1}")
    else()
      set(folder ".")
    endif()
    if(NOT folder IN_LIST ALLOWED)
      string(REPLACE ";" ", " allowed_text "${ALLOWED}")
      string(APPEND broken "\n  ${file} includes ${included}: the ${LAYER} layer may include only ${allowed_text}")
    endif()
  endforeach()
endforeach()

if(broken)
  message(FATAL_ERROR "Engine layers point down only; docs/ARCHITECTURE.md has the map.${broken}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
