# Shared settings for every target of the project.

add_library(tovrin-warnings INTERFACE)
target_compile_options(tovrin-warnings INTERFACE -Wall -Wextra -Wpedantic)
if(TOVRIN_WERROR)
  target_compile_options(tovrin-warnings INTERFACE -Werror)
endif()

# tovrin_library(<name> SOURCES … [PUBLIC_DEPS …] [PRIVATE_DEPS …])
# A static library with include/ public and src/ private.
function(tovrin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE tovrin-warnings ${ARG_PRIVATE_DEPS})
endfunction()

# tovrin_test(<name> SOURCES … [DEPS …] [ENVIRONMENT VAR=value …])
# One GoogleTest program; each test case becomes its own CTest test.
function(tovrin_test name)
  if(NOT TOVRIN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tovrin-warnings ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" TIMEOUT 300)
endfunction()

# tovrin_benchmark(<name> SOURCES … [DEPS …])
function(tovrin_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tovrin-warnings ${ARG_DEPS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY TOVRIN_BENCHMARKS ${name})
endfunction()
