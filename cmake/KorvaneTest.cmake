# korvane_test(NAME <exe> LABEL <subsystem> SOURCES ... [LIBS ...] [GUI] [TIMEOUT s])
# One GoogleTest executable; each of its tests becomes a CTest test with the
# subsystem's label and a time-out, so a stuck modal loop fails instead of hanging.
# GUI tests get a main() that sets the offscreen platform before QApplication exists.
function(korvane_test)
  cmake_parse_arguments(T "GUI" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/gui_test_main.cpp)
    target_link_libraries(${T_NAME} PRIVATE Qt6::Widgets)
  else()
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common/test_main.cpp)
  endif()
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    KORVANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    KORVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Window-free test programs (all but GUI tests and the setup launcher's)
  # must link no Qt library; tests/CMakeLists.txt checks them.
  if(NOT T_GUI AND NOT T_LABEL STREQUAL "install")
    set_property(GLOBAL APPEND PROPERTY KORVANE_WINDOW_FREE_TESTS "$<TARGET_FILE:${T_NAME}>")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
