# Checks that the table's includes run one way between its rooms (the folders under table/).
# Usage: cmake -DROOT=<tree root> -P CheckTableRooms.cmake
# Every source and header under ROOT/table must lie in a known room, and every
# `#include "table/<room>/..."` in it must name its own room or one the table below lets it use.
# Fails with one line per offending include.
#
# The rooms, lowest first, with the rooms each may include (siblings stay apart):
#   core     nothing of the table   the headless table: messages, records, settings, the table logic
#   net      core                   the game connection and dispatcher, the scene's requests, IMJGameHost
#   base     core net               the base table CMJTableBase with its painting (view kind 1), and the
#                                   interfaces it calls up through: TableScene, ISceneHost, IGdiTableView
#   scene    core net base          the engine-drawn scene (CMJTableScene, CQuliTableScene)
#   dialogs  core                   the game's dialogs and the interfaces the application opens them by
#   panes    core net               the game's panes, the skin calls, SkinnedPane, IMJPaneHost
#   frame    core net base panes    the main frame and the three table views, IMJFrameHost
#   app      every other room       the program, its ports, the two application classes, main
cmake_minimum_required(VERSION 3.25)
set(lower_core "")
set(lower_net core)
set(lower_base core net)
set(lower_scene core net base)
set(lower_dialogs core)
set(lower_panes core net)
set(lower_frame core net base panes)
set(lower_app core net base scene dialogs panes frame)
set(rooms core net base scene dialogs panes frame app)

if(NOT ROOT)
  message(FATAL_ERROR "CheckTableRooms: ROOT is not set")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/RoomOrder.cmake)
check_room_order(table ${ROOT} CheckTableRooms)
