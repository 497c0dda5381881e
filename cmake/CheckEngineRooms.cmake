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
# Outside its own folder the engine uses only the platform, without its Qt part.
set(outside_uses platform)
set(outside_refuses platform/qt/)
include(${CMAKE_CURRENT_LIST_DIR}/RoomOrder.cmake)
check_room_order(engine ${ROOT} CheckEngineRooms)
