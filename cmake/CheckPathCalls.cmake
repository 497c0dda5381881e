# Checks that the program's paths meet the file system in one place.
# Usage: cmake -DROOT=<tree root> -P CheckPathCalls.cmake
#
# Paths inside the program are GBK; platform/FileSystem.cpp alone turns them into the file
# system's bytes and opens, tests, walks, creates, removes and renames with them. No other source
# or header of the program's folders below may call the file system by name: no std::filesystem,
# no file streams, no C file calls by name, no Qt file classes or Qt pictures loaded by name, no
# media, font or codec file opened by name. Calls on an open descriptor or FILE (fstat, fread,
# jpeg_stdio_dest) are fine: the open went through the one place.
#
# The allow-list holds the few files that name files which are not paths of ours, each with the
# one rule it may break and why. Fails with one line per offending line, the count last.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "CheckPathCalls: ROOT is not set")
endif()

set(areas platform engine host client table net rules script)
set(the_one_place platform/FileSystem.cpp)

# name|regular expression; a name is what the allow-list and the messages use.
set(id "[^A-Za-z0-9_]")
set(rules
  "std::filesystem|std::filesystem"
  "file streams|std::(i|o)?fstream"
  "C file calls|(^|[^A-Za-z0-9_.>])(fopen|freopen|opendir|scandir|stat|lstat|fstatat|statx|access|faccessat|mkdir|mkdirat|rmdir|unlink|unlinkat|realpath|readlink|chmod|chown|truncate|openat|creat|nftw)[ \t]*\\("
  "open by name|(^|${id})::open[ \t]*\\("
  "rename or remove|(^|[^A-Za-z0-9_:])::(rename|remove)[ \t]*\\(|std::rename[ \t]*\\("
  "Qt file classes|(QFile|QFileInfo|QSaveFile|QDir|QDirIterator|QImageReader|QImageWriter)(${id}|$)"
  "Qt pictures by name|(QImage|QPixmap|QIcon|QMovie|QBitmap)[ \t]*([A-Za-z_][A-Za-z0-9_]*)?[ \t]*[({][ \t]*(QString|QStringLiteral|QLatin1String|\")|[.>](load|save)[ \t]*\\([ \t]*(QString|QStringLiteral|QLatin1String|\")"
  "media files by name|(Mix_LoadWAV|Mix_LoadMUS|IMG_Load|SDL_RWFromFile|FT_New_Face|TIFFOpen|DGifOpenFileName|png_image_begin_read_from_file)[ \t]*\\("
)

# file|rule|why: paths that are not ours.
set(allowed
  "platform/LobbyLink.h|std::filesystem|the lobby endpoints are sockets under XDG_RUNTIME_DIR, named in the file system's bytes from the environment and only bound or connected to, never program text"
  "platform/LobbyLink.cpp|std::filesystem|the same endpoint sockets"
  "platform/LobbyLink.cpp|C file calls|the endpoint folder is made private (mkdir, lstat, chmod) and a stale socket unlinked"
  "platform/qt/ImageFile.cpp|Qt file classes|decodes from memory the bytes that FileSystem read: it opens nothing"
  "host/media/FreeTypeGlyphSource.cpp|media files by name|system font files that fontconfig names, in the file system's bytes"
)

function(is_allowed file rule out)
  foreach(entry IN LISTS allowed)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 allowed_file)
    list(GET parts 1 allowed_rule)
    if(allowed_file STREQUAL file AND allowed_rule STREQUAL rule)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

set(files)
foreach(area IN LISTS areas)
  if(IS_DIRECTORY ${ROOT}/${area})
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${area}/*.h ${ROOT}/${area}/*.cpp)
    list(APPEND files ${found})
  endif()
endforeach()
if(NOT files)
  message(FATAL_ERROR "CheckPathCalls: no sources under ${ROOT}")
endif()
list(SORT files)

set(faults 0)
foreach(file IN LISTS files)
  if(file STREQUAL the_one_place)
    continue()
  endif()
  foreach(rule IN LISTS rules)
    string(FIND "${rule}" "|" bar)
    string(SUBSTRING "${rule}" 0 ${bar} name)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${rule}" ${from} -1 pattern)
    file(STRINGS ${ROOT}/${file} hits REGEX "${pattern}")
    foreach(line IN LISTS hits)
      # Comments name these calls freely; only code counts.
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "^[ \t]*(\\*|/\\*)" OR NOT code MATCHES "${pattern}")
        continue()
      endif()
      is_allowed(${file} "${name}" ok)
      if(ok)
        continue()
      endif()
      string(STRIP "${code}" code)
      message("${file}: ${name}: ${code}")
      math(EXPR faults "${faults} + 1")
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "CheckPathCalls: ${faults} fault(s): call the file system through platform/FileSystem.h")
endif()
list(LENGTH files count)
message(STATUS "CheckPathCalls: ${count} files, every path of ours goes through ${the_one_place}")
