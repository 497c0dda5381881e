# Project-wide compile settings and the helpers every folder uses to declare its targets.
# Sources are picked up by folder, so adding a file never needs an edit here.

set(QULI_WARNINGS -Wall -Wextra -Werror)
# GCC 12 at -O3 reports overlapping copies inside std::string's own code (its -Wrestrict false
# positives on inlined append/resize/assign); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QULI_WARNINGS -Wno-restrict)
endif()

# Program text is GBK: narrow literals are compiled into GBK bytes. The compiler is told GB18030,
# which gives every GBK character the very same two bytes, because with plain GBK the standard
# <chrono> (and so every Qt header) does not compile: its "\u00b5s" has no GBK form. clang knows
# only UTF-8, so the fuzz build (clang) keeps UTF-8 literals; it runs the parsers, not the
# behaviour tests.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(QULI_CHARSET -finput-charset=UTF-8 -fexec-charset=GB18030)
else()
  set(QULI_CHARSET)
endif()

add_compile_options(${QULI_WARNINGS} ${QULI_CHARSET})

if(QULI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QULI_SANITIZE=1)
endif()

if(QULI_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QULI_FUZZ=1)
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
if(NOT QULI_FUZZ)
  include(GoogleTest)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
  find_package(OpenSSL REQUIRED)
endif()

# Precompiled headers. The windowing libraries (and the tests, when their files are compiled one by
# one) include much the same Qt and GoogleTest headers in every file, and parsing those is most of
# their compile time: each such target parses them once. QULI_PCH=OFF builds without them (which shows a file that does not include what it
# uses). ccache caches these compiles only with CCACHE_SLOPPINESS=pch_defines,time_macros
# (scripts/test sets it).
option(QULI_PCH "Precompile the common Qt, GoogleTest and standard headers" ON)
set(QULI_PCH_STD <algorithm> <array> <chrono> <cstdint> <cstring> <filesystem> <functional> <map>
    <memory> <optional> <span> <string> <string_view> <vector>)
set(QULI_PCH_QT <QApplication> <QDialog> <QFont> <QFontMetrics> <QImage> <QLabel> <QLineEdit> <QMenu>
    <QMessageBox> <QMouseEvent> <QPainter> <QPixmap> <QPushButton> <QTextBrowser> <QTimer> <QWidget>)
set(QULI_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# quli_precompile(<target> [QT] [GTEST]): the standard headers, and Qt's or GoogleTest's, for a
# target of at least 12 files (a smaller one spends more on making the header than it saves). A
# target built in batches (below) parses its headers once a batch already, and is left alone.
function(quli_precompile target)
  cmake_parse_arguments(ARG "QT;GTEST" "" "" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  get_target_property(batched ${target} UNITY_BUILD)
  list(LENGTH sources count)
  if(NOT QULI_PCH OR count LESS 12 OR batched)
    return()
  endif()
  set(headers ${QULI_PCH_STD})
  if(ARG_QT)
    list(APPEND headers ${QULI_PCH_QT})
  endif()
  if(ARG_GTEST)
    list(APPEND headers ${QULI_PCH_GTEST})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  # With the headers precompiled, GCC 12 inlines std::string's copies differently and reports the
  # same false positives there as -Wrestrict above, as array bounds and overflows (a size above
  # the largest object, a negative offset) in `"text" + string`.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
endfunction()

# quli_test_code(<target>): a test program's own code is built for compile time; the libraries it
# tests keep the configuration's optimisation.
# - -O1 in the optimised configurations.
# - Its files are compiled as one unit (QULI_TEST_BATCH files at a time; 0: all of them): the tests
#   of a program include much the same headers and instantiate the same GoogleTest and library
#   templates, and that is most of their compile time. So a file's own helpers need names of
#   their own within the program, and QULI_TEST_BATCH=1 shows a file that does not include what it
#   uses. GCC's subobject-linkage warning is off there: it takes a fixture of another file's
#   anonymous namespace for one shared between units.
# - It is linked at a fixed address: a test program is started once per test, and a
#   position-independent one spends most of an empty start relocating itself (two million
#   relocations in the sanitizer build of the table's tests).
set(QULI_TEST_BATCH 0 CACHE STRING "Test files compiled as one unit (0: all of a program's, 1: each alone)")
function(quli_test_code target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  if(NOT QULI_TEST_BATCH EQUAL 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QULI_TEST_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# quli_library(<name> [QT] [EXCLUDE <dir or file>...] [DEPS <target>...])
# A static library quli_<name> from every .cpp in the current folder (recursively, minus EXCLUDE
# folders and files). Headers are included as "<folder>/<file>.h" from the source root. QT: a
# library on Qt's widgets, whose common Qt headers are precompiled.
function(quli_library name)
  cmake_parse_arguments(ARG "QT" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}(/|$)")
  endforeach()
  if(srcs)
    add_library(quli_${name} STATIC ${srcs})
    target_include_directories(quli_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(quli_${name} PUBLIC ${ARG_DEPS} Threads::Threads)
    if(ARG_QT)
      quli_precompile(quli_${name} QT)
    endif()
  else()
    add_library(quli_${name} INTERFACE)
    target_include_directories(quli_${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(quli_${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  add_library(quli::${name} ALIAS quli_${name})
endfunction()

# quli_tests(<name> [DIR <dir>] [LABEL <label>] [EXCLUDE <dir>...] DEPS <target>... [GUI])
# One GoogleTest program test_<name> from the .cpp files under DIR (default: the current folder,
# recursively, minus EXCLUDE folders); each test is labelled LABEL (default: <name>).
# GUI programs run on Qt's offscreen platform unless the caller sets QT_QPA_PLATFORM.
function(quli_tests name)
  cmake_parse_arguments(ARG "GUI" "DIR;LABEL" "EXCLUDE;DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${name})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${ARG_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  quli_test_code(test_${name})
  if(ARG_GUI)
    quli_precompile(test_${name} GTEST QT)
  else()
    quli_precompile(test_${name} GTEST)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    QULI_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QULI_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # One value per property: gtest_discover_tests splits a list value into separate arguments.
  set(gui_env)
  if(ARG_GUI)
    set(gui_env ENVIRONMENT_MODIFICATION QT_QPA_PLATFORM=set:offscreen)
  endif()
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT QULI_TEST=1 ${gui_env} TIMEOUT 300)
endfunction()

# quli_room_check(<name> <check script> <fixture tree> <label> <refusals>): the two tests of a room
# check (cmake/Check*Rooms.cmake). <name> runs it on the source tree; <name>Refusals runs it on a
# small tree of wrong includes, where it must fail with the lines that <refusals> matches.
function(quli_room_check name script fixture label refusals)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${script})
  add_test(NAME ${name}Refusals COMMAND ${CMAKE_COMMAND} -DROOT=${fixture} -P ${script})
  set_tests_properties(${name} ${name}Refusals PROPERTIES LABELS ${label})
  set_tests_properties(${name}Refusals PROPERTIES PASS_REGULAR_EXPRESSION "${refusals}")
endfunction()

# quli_bench(<folder> [DIR <dir>] DEPS <target>...): one Google Benchmark program bench_<folder>.
function(quli_bench folder)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${folder} ${srcs})
  target_link_libraries(bench_${folder} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(bench_${folder} PRIVATE
    QULI_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QULI_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# quli_fuzzers(<folder> DEPS <target>...): one libFuzzer program fuzz_<file> per .cpp in
# fuzz/<folder>/; its seed corpus is fuzz/<folder>/corpus/<file>/ when present.
function(quli_fuzzers folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(stem ${src} NAME_WE)
    add_executable(fuzz_${stem} ${src})
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${stem} PRIVATE ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY QULI_FUZZERS fuzz_${stem})
  endforeach()
endfunction()
