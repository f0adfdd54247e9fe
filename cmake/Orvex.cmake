# Small helpers shared by every folder's CMakeLists.txt.

# orvex_add_library(<name> SOURCES ... [DEPS ...])
# A static, position-independent library of our own, with src/ on the
# include path so that headers are included as "platform/db/Query.h".
function(orvex_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# orvex_test_compile_options(<target>)
# The tests' own code needs no full optimisation nor full debug information
# in an optimised build: the code under test keeps the build's flags.
function(orvex_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1 -g1>)
endfunction()

# orvex_add_test(<name> SOURCES ... [DEPS ...] [GUI])
# A GoogleTest executable registered with CTest as one test, compiled with
# GoogleTest, Qt Widgets and Qt Test (orvex_test_frameworks, whose headers
# come precompiled). GUI tests get a main() that creates the QApplication
# on the offscreen platform.
function(orvex_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  orvex_test_compile_options(${name})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE orvex_test_gui_main ${ARG_DEPS} orvex_test_frameworks)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} orvex_test_frameworks GTest::gtest_main)
  endif()
  target_precompile_headers(${name} REUSE_FROM orvex_test_headers)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVEX_BINARY_DIR=${PROJECT_BINARY_DIR}"
    TIMEOUT 600)
endfunction()
