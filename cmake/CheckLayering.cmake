cmake_minimum_required(VERSION 3.25)
# Fails when a file includes from a layer above its own. Run by CTest:
#   cmake -DSOURCE_DIR=<tree> -P CheckLayering.cmake
# A file's folder is its layer:
#   base/                 the standard library only
#   link/                 base/
#   store/ and the window-free files of trace/, safety/, statistics/,
#   iodata/, protocol/    base/, link/, store/ and those folders (not ui/)
#   app/'s logic files    as the subsystems, and app/
#   platform/             base/ and Qt
#   install/              base/, platform/, Qt
#   */ui/ and app/'s windows: anything but app/ (ui/ only)
# Nothing outside app/ includes app/.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(app_logic Connect FirmwareLevel IdentityPoll MainTimer SettingsFile StatusBarModel)
set(subsystems store trace safety statistics iodata protocol)
set(violations "")

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/base/*.h ${SOURCE_DIR}/base/*.cpp
  ${SOURCE_DIR}/link/*.h ${SOURCE_DIR}/link/*.cpp
  ${SOURCE_DIR}/store/*.h ${SOURCE_DIR}/store/*.cpp
  ${SOURCE_DIR}/trace/*.h ${SOURCE_DIR}/trace/*.cpp
  ${SOURCE_DIR}/safety/*.h ${SOURCE_DIR}/safety/*.cpp
  ${SOURCE_DIR}/statistics/*.h ${SOURCE_DIR}/statistics/*.cpp
  ${SOURCE_DIR}/iodata/*.h ${SOURCE_DIR}/iodata/*.cpp
  ${SOURCE_DIR}/protocol/*.h ${SOURCE_DIR}/protocol/*.cpp
  ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp
  ${SOURCE_DIR}/install/*.h ${SOURCE_DIR}/install/*.cpp
  ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)

foreach(f ${files})
  string(REGEX MATCH "^[^/]+" top "${f}")
  get_filename_component(stem "${f}" NAME_WE)
  set(is_ui FALSE)
  if(f MATCHES "/ui/")
    set(is_ui TRUE)
  endif()

  # What this file may include: quoted folders, and whether Qt.
  set(qt FALSE)
  if(is_ui)
    set(kind ui)
    set(qt TRUE)
  elseif(top STREQUAL "base")
    set(kind base)
    set(allowed base)
  elseif(top STREQUAL "link")
    set(kind link)
    set(allowed base link)
  elseif(top IN_LIST subsystems)
    set(kind logic)
    set(allowed base link ${subsystems})
  elseif(top STREQUAL "platform")
    set(kind platform)
    set(allowed base platform)
    set(qt TRUE)
  elseif(top STREQUAL "install")
    set(kind install)
    set(allowed base platform install)
    set(qt TRUE)
  elseif(top STREQUAL "app" AND stem IN_LIST app_logic)
    set(kind logic)
    set(allowed base link app ${subsystems})
  else()
    set(kind ui)
    set(qt TRUE)
  endif()

  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(inc "${CMAKE_MATCH_1}")
      if(NOT inc MATCHES "/")
        continue() # a file beside it (generated or local)
      endif()
      string(REGEX MATCH "^[^/]+" inc_top "${inc}")
      if(inc_top STREQUAL "app" AND NOT top STREQUAL "app")
        list(APPEND violations "${f}: includes ${inc} (nothing outside app/ includes app/)")
      elseif(NOT kind STREQUAL "ui" AND inc MATCHES "/ui/")
        list(APPEND violations "${f}: includes the window file ${inc}")
      elseif(NOT kind STREQUAL "ui" AND NOT inc_top IN_LIST allowed)
        list(APPEND violations "${f}: includes ${inc} from a layer above it")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*|q[a-z]+\\.h)>")
      if(NOT qt)
        list(APPEND violations "${f}: includes the Qt header <${CMAKE_MATCH_1}> in window-free code")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations n)
  string(REPLACE ";" "\n  " text "${violations}")
  message(FATAL_ERROR "${n} include(s) run upward:\n  ${text}")
endif()
message(STATUS "layering: ${SOURCE_DIR} keeps its layers")
