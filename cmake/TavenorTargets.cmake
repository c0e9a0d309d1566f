# Helpers that keep the per-folder CMakeLists short.

# tavenor_library(<name> SOURCES ... [DEPS ...])
# A static library whose headers are included by their path from the source root
# ("platform/rtl/ini_file.h").
function(tavenor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tavenor_test(<name> SOURCES ... [DEPS ...] [DATABASE])
# One GoogleTest executable registered as one CTest test. DATABASE marks tests that
# need the Firebird server that scripts/test.sh starts (label "db").
function(tavenor_test name)
  cmake_parse_arguments(ARG "DATABASE" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(ARG_DATABASE)
    set_tests_properties(${name} PROPERTIES LABELS db)
  endif()
endfunction()

# tavenor_bench(<name> SOURCES ... [DEPS ...])
# Benchmarks are built on demand (`cmake --build build --target benches`), not by
# the default build the tests run on.
function(tavenor_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  if(NOT TARGET benches)
    add_custom_target(benches)
  endif()
  add_dependencies(benches ${name})
endfunction()
