# The layers of the program as libraries. Folders add their files with
# target_sources(); the order of dependence is:
#   korvane_link      serial layer and driver: standard library and POSIX only
#   korvane_logic     data store and every window-free subsystem logic
#   korvane_platform  our stand-in for the desktop framework, on Qt
#   korvane_gui       the program's windows, on korvane_platform
# and the executable korvane on top.

# korvane_base: the string table and the message-box front end, needed by logic
# and windows alike; standard library only.
add_library(korvane_base STATIC ${CMAKE_SOURCE_DIR}/app/StringTable.cpp ${CMAKE_SOURCE_DIR}/platform/MessageBox.cpp)
target_include_directories(korvane_base PUBLIC ${CMAKE_SOURCE_DIR})

add_library(korvane_link STATIC)
target_include_directories(korvane_link PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_link PUBLIC Threads::Threads)

add_library(korvane_logic STATIC)
target_include_directories(korvane_logic PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_logic PUBLIC korvane_base korvane_link LibXml2::LibXml2)

add_library(korvane_platform STATIC)
target_include_directories(korvane_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_platform PUBLIC korvane_base Qt6::Widgets Qt6::PrintSupport Qt6::Svg Qt6::UiTools ${CMAKE_DL_LIBS})

add_library(korvane_gui STATIC)
target_include_directories(korvane_gui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_gui PUBLIC korvane_logic korvane_platform)

foreach(t korvane_link korvane_logic korvane_platform korvane_gui)
  target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
endforeach()
