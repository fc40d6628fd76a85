# The layers of the program as libraries, filled by folder (a file's folder
# says what it may include; tests/layout checks it):
#   korvane_base      base/: string table, atomic file writer, program path,
#                     message-box front end, small helpers; standard library
#   korvane_link      link/: serial layer and driver; base and POSIX only
#   korvane_logic     store/ and the window-free files of trace/, safety/,
#                     statistics/, iodata/, protocol/ (and app/'s own logic,
#                     listed in app/CMakeLists.txt)
#   korvane_platform  platform/: our stand-in for the desktop framework, on Qt
#   korvane_gui       every ui/ subfolder and app/'s windows
# and the executable korvane on top.

add_library(korvane_base STATIC)
target_include_directories(korvane_base PUBLIC ${CMAKE_SOURCE_DIR})

add_library(korvane_link STATIC)
target_include_directories(korvane_link PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_link PUBLIC korvane_base Threads::Threads)

add_library(korvane_logic STATIC)
target_include_directories(korvane_logic PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_logic PUBLIC korvane_base korvane_link LibXml2::LibXml2)

add_library(korvane_platform STATIC)
target_include_directories(korvane_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_platform PUBLIC korvane_base Qt6::Widgets Qt6::PrintSupport Qt6::Svg Qt6::UiTools ${CMAKE_DL_LIBS})

add_library(korvane_gui STATIC)
target_include_directories(korvane_gui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_gui PUBLIC korvane_logic korvane_platform)

foreach(t korvane_base korvane_link korvane_logic korvane_platform korvane_gui)
  target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
endforeach()

# korvane_folder(<dir> <target>): every .cpp of <dir> goes into <target>, and
# every .cpp of its ui/ subfolder into korvane_gui.
function(korvane_folder dir target)
  file(GLOB logic CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  file(GLOB windows CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/ui/*.cpp)
  if(logic)
    target_sources(${target} PRIVATE ${logic})
  endif()
  if(windows)
    target_sources(korvane_gui PRIVATE ${windows})
  endif()
endfunction()

korvane_folder(base korvane_base)
korvane_folder(link korvane_link)
foreach(dir store trace safety statistics iodata protocol)
  korvane_folder(${dir} korvane_logic)
endforeach()
