# Checks that the engine's includes run one way between its rooms (the folders under engine/).
# Usage: cmake -DROOT=<tree root> -P CheckEngineRooms.cmake
# Every source and header under ROOT/engine must lie in a known room, and every
# `#include "engine/<room>/..."` in it must name its own room or one the table below lets it use.
# Outside its rooms the engine includes only the platform's Qt-free part: the interpreter
# (script/), the host, the table and the other libraries lie beside or above it and reach the
# engine, never the other way (the engine calls up only through seams they implement).
# Fails with one line per offending include.
#
# The rooms, lowest first, with the rooms each may include (siblings stay apart):
#   base       logging, clock, file paths, names, small containers, the script value, the ports of
#              the program around the engine (message boxes, main window)
#   pixels     base                    pixel buffers, row kernels, blitters, resampling
#   pictures   base pixels             picture decoding, the packed picture format, palettes
#   text       base pixels             glyph sources and cache, rich text, text canvases
#   audio      base                    the audio device seam and the program's sound table
#   resources  base pixels pictures text audio
#   entities   the rooms above         entities and their kinds, the display list and layers
#   core       the rooms above         the core: control map, events, timed-effect queue, sound player
#   effects    core and below          the timed effects' steps
#   mouse      core and below          the mouse control, its state record, the cursor port
#   game       every other room        the engine object, its host and ports, its buttons and frames
cmake_minimum_required(VERSION 3.25)
set(lower_base "")
set(lower_pixels base)
set(lower_pictures base pixels)
set(lower_text base pixels)
set(lower_audio base)
set(lower_resources base pixels pictures text audio)
set(lower_entities ${lower_resources} resources)
set(lower_core ${lower_entities} entities)
set(lower_effects ${lower_core} core)
set(lower_mouse ${lower_core} core)
set(lower_game ${lower_core} core effects mouse)
set(rooms base pixels pictures text audio resources entities core effects mouse game)

if(NOT ROOT)
  message(FATAL_ERROR "CheckEngineRooms: ROOT is not set")
endif()
file(GLOB_RECURSE files RELATIVE ${ROOT}/engine ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp ${ROOT}/engine/*.inc)
if(NOT files)
  message(FATAL_ERROR "CheckEngineRooms: no engine sources under ${ROOT}/engine")
endif()
set(faults 0)
foreach(file IN LISTS files)
  string(REGEX MATCH "^([^/]+)/" in_room "${file}")
  set(room "${CMAKE_MATCH_1}")
  if(NOT in_room OR NOT room IN_LIST rooms)
    message("engine/${file}: not in a room of the engine")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS ${ROOT}/engine/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"engine/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"engine/([^\"]*)\"" target "${line}")
    set(path "${CMAKE_MATCH_1}")
    if(NOT path MATCHES "^([^/]+)/")
      message("engine/${file}: includes engine/${path}, which is in no room")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    set(used "${CMAKE_MATCH_1}")
    if(used STREQUAL room OR used IN_LIST lower_${room})
      continue()
    endif()
    message("engine/${file}: room ${room} includes engine/${path} of room ${used}, which it may not use")
    math(EXPR faults "${faults} + 1")
  endforeach()
  file(STRINGS ${ROOT}/engine/${file} others REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS others)
    string(REGEX MATCH "\"([^\"/]+)/([^\"]*)\"" target "${line}")
    set(folder "${CMAKE_MATCH_1}")
    set(rest "${CMAKE_MATCH_2}")
    if(folder STREQUAL "engine" OR (folder STREQUAL "platform" AND NOT rest MATCHES "^qt/"))
      continue()
    endif()
    message("engine/${file}: includes ${folder}/${rest}, outside the engine and the platform's Qt-free part")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "CheckEngineRooms: ${faults} fault(s) against the engine's room order")
endif()
list(LENGTH files count)
message(STATUS "CheckEngineRooms: ${count} files, every include runs one way")
