# Build helpers for the folders of the tree. Every folder that is a layer is one static library
# named after its path (base/core is base_core); its tests, in tests/ beside it, are one test
# executable named <library>_tests. Which folders a layer may use is fixed in
# scripts/check-layers.sh; the libraries a layer links here must agree with it.

# cr_fuzz_instrument(<target>)
# Under CR_FUZZ, g++ calls a coverage hook at every basic block of the target's code, which feeds
# afl++ (fuzz/engine). Only the layers and the fuzz targets are instrumented: build tools and
# helper programs have no hook to call.
function(cr_fuzz_instrument TARGET)
  if(CR_FUZZ)
    target_compile_options(${TARGET} PRIVATE -fsanitize-coverage=trace-pc)
  endif()
endfunction()

# cr_layer(<name> [DEPS <layers below>...] [PRIVATE <libraries>...])
# The library of every .cpp in the calling folder; header-only folders give an interface library.
function(cr_layer NAME)
  cmake_parse_arguments(LAYER "" "" "DEPS;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${NAME} STATIC ${sources})
    target_link_libraries(${NAME} PUBLIC ${LAYER_DEPS} PRIVATE ${LAYER_PRIVATE})
    cr_fuzz_instrument(${NAME})
  else()
    add_library(${NAME} INTERFACE)
    target_link_libraries(${NAME} INTERFACE ${LAYER_DEPS})
  endif()
endfunction()

# cr_layer_tests(<layer> [LIBS <more libraries>...] [TIMEOUT <seconds per test, 120 by default>])
# <layer>_tests from tests/*.cpp of the calling folder, started by the shared test main.
function(cr_layer_tests LAYER)
  if(NOT CR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(TESTS "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT TESTS_TIMEOUT)
    set(TESTS_TIMEOUT 120)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  add_executable(${LAYER}_tests ${sources})
  target_link_libraries(${LAYER}_tests PRIVATE ${LAYER} ${TESTS_LIBS} base_test GTest::gtest GTest::gmock)
  if(CR_TSAN)
    target_link_libraries(${LAYER}_tests PRIVATE base_test_tsan)
  endif()
  # The label names the executable, so that a run can pick the tests of a few.
  gtest_discover_tests(${LAYER}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${TESTS_TIMEOUT} LABELS ${LAYER}_tests)
endfunction()
