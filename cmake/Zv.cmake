# Shared build helpers: one library target per folder, one GoogleTest executable per target.

find_program(ZV_CCACHE ccache)
if(ZV_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZV_CCACHE})
endif()

# Source paths in __FILE__ relative to the checkout: stable reports and ccache hits across clones.
# With a ccache base folder (scripts/build sets one) ccache hands the compiler paths relative to the
# build folder, so the map must name that relative form; the absolute map would also differ per clone.
file(RELATIVE_PATH ZV_SOURCE_FROM_BUILD ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" ZV_SOURCE_FROM_BUILD "${ZV_SOURCE_FROM_BUILD}")
# Unity builds include each source by its absolute path, which ccache leaves as it is: that form is mapped
# too (such a translation unit differs per clone anyway).
if(ZV_CCACHE AND DEFINED ENV{CCACHE_BASEDIR})
  add_compile_options(-fmacro-prefix-map=${ZV_SOURCE_FROM_BUILD}/=)
endif()
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# gold links the tests' large static executables three to four times faster than the default linker, and
# linking is a third of a build's processor time; binutils brings it, so every machine has it. With clang's
# sanitizers gold warns about each of the runtime's local symbols, so clang uses lld (scripts/setup fuzz).
find_program(ZV_GOLD ld.gold)
find_program(ZV_LLD ld.lld)
set(ZV_LINKER "" CACHE STRING "Linker for -fuse-ld= (default: lld with clang, gold with g++, where found)")
if(NOT ZV_LINKER)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND ZV_LLD)
    set(ZV_LINKER lld)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND ZV_GOLD)
    set(ZV_LINKER gold)
  endif()
endif()
if(ZV_LINKER)
  add_link_options(-fuse-ld=${ZV_LINKER})
endif()

# Processor faults on covered threads become exceptions; the compiler must then allow any
# instruction, not only calls, to throw.
add_compile_options(-fnon-call-exceptions)

set(ZV_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# In a unity build every source is an included file, and g++ then takes a test fixture in an anonymous
# namespace for one declared in a header.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZV_WARNINGS -Wno-subobject-linkage)
endif()
# Every target of ours links this, so none can forget the warnings; PRIVATE links keep them off
# the targets that merely use ours.
add_library(zv_warnings INTERFACE)
target_compile_options(zv_warnings INTERFACE ${ZV_WARNINGS})

# zv_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [SHARED [HIDDEN]])
# Headers are included as "<folder>/<File>.h", so the include root is the folder's parent.
# HIDDEN: a shared library that exports only what its sources mark visible (or a version script names).
function(zv_library name)
  cmake_parse_arguments(ARG "SHARED;HIDDEN" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
    if(ARG_HIDDEN)
      set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${name} PUBLIC ${parent})
  target_link_libraries(${name} PRIVATE zv_warnings)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# Every test has a time limit, so that one that hangs fails with its name instead of stalling the run.
# The default is twice what the slower test executables take under the sanitizers on a loaded machine
# (geo_tests 105 to 145 s); a folder whose tests need longer names its own (zv_folder's TIMEOUT).
set(ZV_TEST_TIMEOUT 300)

# Compile options of the tests' own sources (and the corpus replays'), after the build type's: a test's code
# is mostly checks whose optimisation costs more build time than it saves when the tests run.
set(ZV_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of the test sources, after the build type's")

# zv_tests(<name> SOURCES ... DEPS ... [TIMEOUT seconds]): one test executable, registered with CTest.
function(zv_tests name)
  if(NOT ZV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${ZV_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZV_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE zv_warnings)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zv_testing GTest::gmock GTest::gtest_main Threads::Threads)
  # Readable Qt texts in failure messages of every test, without each test including the printers.
  # Named relative to the include root that zv_testing adds, so command lines are the same in every
  # clone and ccache can share results.
  target_compile_options(${name} PRIVATE "SHELL:-include testing/QtPrinters.h")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT ${ARG_TIMEOUT})
endfunction()

# zv_bench(<name> SOURCES ... DEPS ...): a Google Benchmark executable, not run by CTest.
function(zv_bench name)
  if(NOT ZV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zv_warnings)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
endfunction()

# The sanitizer preset leaves the replays out: the fuzz preset runs the same corpora under the same
# sanitizers, and their 76 executables took half that preset's disk (6.5 of 13 GB) and over a quarter of
# its build time.
option(ZV_FUZZ_REPLAYS "Build each fuzz target as a test replaying its corpus" ON)

# zv_fuzzers(<name> FUZZERS ... DEPS ...): each <Stem>_fuzz.cpp defines LLVMFuzzerTestOneInput.
# Normal builds make it a test that replays the committed corpus in the folder's fuzz/<Stem>/; with
# ZV_FUZZ (clang, -fsanitize=fuzzer-no-link) it becomes a libFuzzer executable <name>_<Stem>_fuzz.
function(zv_fuzzers name)
  cmake_parse_arguments(ARG "" "" "FUZZERS;DEPS" ${ARGN})
  foreach(f IN LISTS ARG_FUZZERS)
    get_filename_component(stem ${f} NAME)
    string(REGEX REPLACE "_fuzz\\.cpp$" "" stem ${stem})
    if(ZV_FUZZ)
      add_executable(${name}_${stem}_fuzz ${f})
      target_link_libraries(${name}_${stem}_fuzz PRIVATE zv_warnings)
      target_link_libraries(${name}_${stem}_fuzz PRIVATE ${ARG_DEPS})
      target_link_options(${name}_${stem}_fuzz PRIVATE -fsanitize=fuzzer)
      add_dependencies(zv_fuzz_targets ${name}_${stem}_fuzz)
    elseif(ZV_BUILD_TESTS AND ZV_FUZZ_REPLAYS)
      set(exe ${name}_${stem}_fuzz_replay)
      add_executable(${exe} ${f})
      target_compile_options(${exe} PRIVATE ${ZV_TEST_COMPILE_OPTIONS})
      target_link_libraries(${exe} PRIVATE zv_warnings)
      target_link_libraries(${exe} PRIVATE ${ARG_DEPS} zv_fuzz_replay)
      add_test(NAME ${exe} COMMAND ${exe} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${stem})
      set_tests_properties(${exe} PROPERTIES LABELS fuzz-replay TIMEOUT ${ZV_TEST_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endforeach()
endfunction()

# zv_no_unity(<target> ...): targets whose sources still share file-local names, built file by file.
function(zv_no_unity)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
    endif()
  endforeach()
endfunction()

# zv_folder(<name> [SHARED] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...] [TIMEOUT seconds])
# The usual folder: every *.cpp is a library source except *_test.cpp (the folder's one test
# executable, <name>_tests) and *_bench.cpp (the folder's benchmark, <name>_bench). Several people can
# add files to a folder without touching its CMakeLists.txt. TIMEOUT: the test executable's time limit,
# for a folder whose tests need longer than ZV_TEST_TIMEOUT. SHARED: a shared library exporting all its
# names, for a layer whose state must exist once per process however many libraries use it.
function(zv_folder name)
  cmake_parse_arguments(ARG "SHARED" "TIMEOUT" "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources "")
  set(tests "")
  set(benches "")
  set(fuzzers "")
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(f MATCHES "_bench\\.cpp$")
      list(APPEND benches ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzzers ${f})
    else()
      list(APPEND sources ${f})
    endif()
  endforeach()
  if(sources)
    set(kind "")
    if(ARG_SHARED)
      set(kind SHARED)
    endif()
    zv_library(${name} SOURCES ${sources} PUBLIC_DEPS ${ARG_PUBLIC_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS} ${kind})
  else()
    # Header-only so far (or not yet written): still a target others can link.
    add_library(${name} INTERFACE)
    get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    target_include_directories(${name} INTERFACE ${parent})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()
  if(tests)
    zv_tests(${name}_tests SOURCES ${tests} DEPS ${name} ${ARG_TEST_DEPS} TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(benches)
    zv_bench(${name}_bench SOURCES ${benches} DEPS ${name} ${ARG_TEST_DEPS})
  endif()
  if(fuzzers)
    zv_fuzzers(${name} FUZZERS ${fuzzers} DEPS ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/ZvVersion.cmake)
