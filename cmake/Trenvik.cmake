# Helpers shared by every folder.

# trenvik_add_library(<target> [QT <Core|Gui|Widgets|Network>...] [DEPS <targets>...])
# One static library per folder, built from every .cpp/.h of that folder.
function(trenvik_add_library target)
  cmake_parse_arguments(A "" "" "QT;DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(scope PUBLIC)
  if(srcs)
    add_library(${target} STATIC ${srcs})
  else()
    # A folder whose sources have not arrived yet.
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  string(REPLACE "trenvik_" "" short ${target})
  add_library(trenvik::${short} ALIAS ${target})
  target_include_directories(${target} ${scope} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(q ${A_QT})
    target_link_libraries(${target} ${scope} Qt6::${q})
  endforeach()
  if(A_DEPS)
    target_link_libraries(${target} ${scope} ${A_DEPS})
  endif()
endfunction()

# trenvik_add_qtest(<name> SOURCES <files> LIBS <targets> [ART])
# One Qt Test executable per unit, run by ctest with the offscreen platform.
# ART links the generated picture resources into the test.
function(trenvik_add_qtest name)
  cmake_parse_arguments(A "ART" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${A_LIBS})
  if(A_ART)
    target_link_libraries(${name} PRIVATE trenvik_art)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;TRENVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()

# trenvik_add_bench(<name> SOURCES <files> LIBS <targets> [ART] [QTMAIN])
# QTMAIN gives the program the shared main that runs inside a Qt application.
function(trenvik_add_bench name)
  cmake_parse_arguments(A "ART;QTMAIN" "" "SOURCES;LIBS" ${ARGN})
  if(A_QTMAIN)
    list(APPEND A_SOURCES ${PROJECT_SOURCE_DIR}/bench/common/qt_bench_main.cpp)
    list(APPEND A_LIBS Qt6::Widgets)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/common)
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${A_LIBS})
  if(A_ART)
    target_link_libraries(${name} PRIVATE trenvik_art)
  endif()
endfunction()

# trenvik_add_fuzzer(<name> SOURCES <files> LIBS <targets>)
# libFuzzer target; fuzz/run.sh runs each one briefly.
function(trenvik_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# trenvik_add_trainer(<plant> <program>)
# A plant folder: library trenvik_plant_<plant> from every source but
# main.cpp, the program from main.cpp, and the program's I/O list beside it
# (and in the installed data folder).
function(trenvik_add_trainer plant program)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(lib trenvik_plant_${plant})
  add_library(${lib} STATIC ${srcs})
  add_library(trenvik::plant_${plant} ALIAS ${lib})
  target_include_directories(${lib} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC trenvik_plant_common trenvik_shell trenvik_controls trenvik_sprites
                                      trenvik_platform Qt6::Widgets)

  add_executable(${program} main.cpp)
  target_link_libraries(${program} PRIVATE ${lib} trenvik_plclink trenvik_workbench trenvik_art)

  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${program}.io
                 ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${program}.io COPYONLY)
  include(GNUInstallDirs)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${program}.io DESTINATION ${CMAKE_INSTALL_DATADIR}/trenvik)
endfunction()
