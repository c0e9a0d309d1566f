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

include(GoogleTest)

# A test case that runs longer than this has hung: it fails instead of holding CI.
set(TAVENOR_TEST_TIMEOUT 300)

# tavenor_test(<name> SOURCES ... [DEPS ...] [DATABASE] [ERP_FORM])
# One GoogleTest executable; each of its test cases is a CTest test of its own
# (listed when ctest runs, so the build needs no database), bounded by
# TAVENOR_TEST_TIMEOUT. DATABASE marks tests that need the Firebird server that
# scripts/test.sh starts (label "db"). ERP_FORM runs every case a second time on
# databases made as the ERP has them (erp/erp_form.h), named "erp_form:<case>"
# and labelled "erp_form". Their main fails the program on a skip that is not
# deliberate and on a failure in a suite's set-up, which GoogleTest would report
# as skips and CTest's rule for them as passes (tests/support/skip.h).
function(tavenor_test name)
  cmake_parse_arguments(ARG "DATABASE;ERP_FORM" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest tavenor_test_main)
  set(labels ${name})
  if(ARG_DATABASE)
    list(APPEND labels db)
  endif()
  gtest_discover_tests(${name}
    EXTRA_ARGS --gtest_brief=1
    TEST_LIST ${name}_TESTS
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${TAVENOR_TEST_TIMEOUT})
  tavenor_test_labels(${name}_TESTS "${labels}")
  if(ARG_ERP_FORM)
    gtest_discover_tests(${name}
      EXTRA_ARGS --gtest_brief=1
      TEST_PREFIX "erp_form:"
      TEST_LIST ${name}_ERP_TESTS
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${TAVENOR_TEST_TIMEOUT} ENVIRONMENT "TAVENOR_TEST_ERP_FORM=1")
    tavenor_test_labels(${name}_ERP_TESTS "${labels};erp_form")
  endif()
endfunction()

# The labels of the tests a discovery lists in `lista`: set once the discovery has
# run (its PROPERTIES would split a list of labels into property names).
function(tavenor_test_labels lista labels)
  set(fichero "${CMAKE_CURRENT_BINARY_DIR}/${lista}_labels.cmake")
  file(WRITE "${fichero}" "if(${lista})\n  set_tests_properties(\${${lista}} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${fichero}")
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
