# Shared helpers for the folder CMakeLists files.

# holmira_library(<target> [SOURCES ...] [DEPS ...])
# A static library from the listed sources, or from every .cpp of the folder
# when SOURCES is omitted. The repository root is the include root, so headers
# are included as "framework/files.h".
function(holmira_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# holmira_test(<target> [SOURCES ...] [LIBS ...] [TIMEOUT s] [SHARDS n])
# One GoogleTest binary, registered twice with CTest: "<target>" runs every
# test except the suites whose name starts with RealData, "<target>_realdata"
# runs those suites and carries the label "realdata". The binary gets
# HOLMIRA_DATA_DIR (real recordings) and HOLMIRA_SOURCE_DIR as definitions.
# A binary whose tests run for many minutes under the sanitizers names SHARDS:
# each of its two runs is then split by GoogleTest's own sharding into n runs
# ("<target>_1of3", "<target>_realdata_1of3", ...), which ctest runs side by
# side, so that the whole run is shorter and no run comes near its time limit
# on a busy machine.
function(holmira_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT;SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Under the sanitizers a test file's own code is compiled unoptimised. It is
  # mostly assertion macros, which the instrumented -O2 build takes three
  # times as long to compile (measured on the largest test files), while the
  # time the tests run goes to the libraries, which keep their optimisation.
  # The test build stays quick on a machine with two cores.
  if(HOLMIRA_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_compile_definitions(${target} PRIVATE
    HOLMIRA_DATA_DIR="${HOLMIRA_DATA_DIR}"
    HOLMIRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    HOLMIRA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${target} COMMAND ${target} --gtest_filter=-RealData*)
    add_test(NAME ${target}_realdata COMMAND ${target} --gtest_filter=RealData*)
    set_tests_properties(${target} ${target}_realdata PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    set_tests_properties(${target}_realdata PROPERTIES LABELS realdata)
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(suffix "${number}of${ARG_SHARDS}")
    add_test(NAME ${target}_${suffix} COMMAND ${target} --gtest_filter=-RealData*)
    add_test(NAME ${target}_realdata_${suffix} COMMAND ${target} --gtest_filter=RealData*)
    set_tests_properties(${target}_${suffix} ${target}_realdata_${suffix} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    set_tests_properties(${target}_realdata_${suffix} PROPERTIES LABELS realdata)
  endforeach()
endfunction()

# holmira_bench(<target> [SOURCES ...] [LIBS ...])
function(holmira_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${target} PRIVATE
    HOLMIRA_DATA_DIR="${HOLMIRA_DATA_DIR}"
    HOLMIRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
