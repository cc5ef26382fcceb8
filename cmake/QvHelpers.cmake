# qv_library(name DIR dir... DEPS ...): a static library of every .cpp in the
# named folders (not their subfolders). Files are globbed so that a new source
# file needs no edit here.
function(qv_library name)
  cmake_parse_arguments(A "" "" "DIR;DEPS;PCH" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIR)
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  # The program's own code may not look up a key in a const JSON value with
  # operator[] (platform/json.hpp); tests and the local servers may.
  target_compile_definitions(${name} PRIVATE QV_JSON_STRICT)
  if(A_PCH)
    target_precompile_headers(${name} PRIVATE ${A_PCH})
  endif()
endfunction()

# qv_test_pch(): the one precompiled header every test program reuses, made
# once by a small target of its own.
function(qv_test_pch)
  if(TARGET qv_test_pch)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/qv_test_pch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The owner of the tests' precompiled header.\n")
  endif()
  add_library(qv_test_pch OBJECT ${src})
  # The test programs' flags (-pthread from qv_platform), or the header is refused.
  target_link_libraries(qv_test_pch PRIVATE qv_platform GTest::gtest)
  target_precompile_headers(qv_test_pch PRIVATE <gtest/gtest.h> <nlohmann/json.hpp> <string> <vector>)
  qv_test_opt(qv_test_pch)
endfunction()

# Test code itself needs no -O2: the code under test keeps its own flags, and
# -O1 compiles the test programs in about half the time. The precompiled header
# must be built with the same level or it is refused.
function(qv_test_opt target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()

# qv_test(name DIR dir... DEPS ... [LABELS label] [SHARDS n] [SKIP pattern...]): one
# test program of every *_test.cpp in the named folders and their subfolders.
function(qv_test name)
  cmake_parse_arguments(A "" "SHARDS" "DIR;DEPS;LABELS;SKIP" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIR)
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*_test.cpp)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(TARGET qv_test_common)
    target_link_libraries(${name} PRIVATE qv_test_common)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  qv_test_pch()
  target_precompile_headers(${name} REUSE_FROM qv_test_pch)
  # Unity build: a test program compiles as a few units, each including
  # several test files, so the headers and templates they share are compiled
  # once per unit instead of once per file. A file's own helpers stay in its
  # anonymous namespace, so names must not clash across one program's files.
  # g++ takes each included test file for a header and would warn about its
  # anonymous-namespace fixtures.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${QV_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  qv_test_opt(${name})
  qv_test_runs(${name} SHARDS ${A_SHARDS} LABELS ${A_LABELS} SKIP ${A_SKIP})
endfunction()

# qv_test_runs(program [SHARDS n] [LABELS label] [SKIP pattern...]): the program's
# ctest entries. A process pays once for what its tests share (baked art, fonts,
# credentials), so ctest runs a program as n processes, "program/i", each a share
# of its tests (GoogleTest's own sharding), not one process per test; a failing
# share names its failing tests in its output. Tests that only take pictures
# (*Screenshots*) are one entry more, "program/shots", with the label "shots"
# instead: `QV_SHOT_DIR=dir ctest -L shots` makes the pictures. SKIP names
# tests left out of this build's runs (a gtest filter pattern each).
function(qv_test_runs name)
  cmake_parse_arguments(A "" "SHARDS" "LABELS;SKIP" ${ARGN})
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  set(skip "*.Screenshots*" ${A_SKIP})
  list(JOIN skip ":" skip)
  math(EXPR last "${A_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}/${i} COMMAND ${name} --gtest_filter=-${skip} --gtest_brief=1)
    set_tests_properties(${name}/${i} PROPERTIES
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
    if(A_LABELS)
      set_tests_properties(${name}/${i} PROPERTIES LABELS "${A_LABELS}")
    endif()
  endforeach()
  add_test(NAME ${name}/shots COMMAND ${name} --gtest_filter=*.Screenshots* --gtest_brief=1)
  set_tests_properties(${name}/shots PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy" LABELS shots)
endfunction()
