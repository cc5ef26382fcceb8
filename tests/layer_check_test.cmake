cmake_minimum_required(VERSION 3.20)
# The layer rule over small trees (tests/fixtures/layers), each with its own
# table: a tree with one fault fails with the line that names it, the clean
# tree passes. RULE is layer_check.cmake, TREES the fixtures' folder.
set(cases
  "subfolder|a/sub/z.hpp: its folder a/sub is not in the table"
  "dotdot|b/y.hpp includes ../a/x.hpp: b may not include a"
  "file_circle|a circle of files in a: a/p.hpp -> a/q.hpp -> a/p.hpp"
  "folder_circle|a circle of folders: "
  "clean|"
)
set(failed "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 tree)
  list(LENGTH parts n)
  set(want "")
  if(n GREATER 1)
    list(GET parts 1 want)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSRC=${TREES}/${tree}/src -DTABLE=${TREES}/${tree}/layers.txt -P ${RULE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(want STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND failed "${tree}: should pass, said:\n${out}")
    endif()
  else()
    string(FIND "${out}" "${want}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      list(APPEND failed "${tree}: should fail with \"${want}\", said (${rc}):\n${out}")
    endif()
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n" shown)
  message(FATAL_ERROR "${shown}")
endif()
