cmake_minimum_required(VERSION 3.20)
# Fails when a test file does not sit where what it tests sits. Each folder of
# TESTS holding *_test.cpp mirrors a folder of SRC: its first part by the
# table below (a folder of tests/, then the folder of src/ it stands for), its
# subfolders the same subfolders. A test named for a subfolder of the folder
# it mirrors (tests/desk/tour_test.cpp, with src/desk/tour/) belongs in that
# subfolder. The local servers (fake) and the drawn soak (soak) are the tests'
# own and mirror nothing.
set(mirrors
  "desk: desk"
  "game: core/game"
  "auth: core/auth"
  "update: core/update"
  "platform: platform"
  "gfx: platform/gfx"
  "cmd: cmd"
)
set(own fake soak)

foreach(row IN LISTS mirrors)
  string(REGEX MATCH "^([^:]+):[ ]*(.*)$" _ "${row}")
  set("mirror_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
endforeach()

set(bad "")
file(GLOB_RECURSE files RELATIVE "${TESTS}" "${TESTS}/*_test.cpp")
foreach(t IN LISTS files)
  get_filename_component(dir "${t}" DIRECTORY)
  get_filename_component(name "${t}" NAME)
  string(REGEX REPLACE "_test\\.cpp$" "" stem "${name}")
  string(REGEX MATCH "^[^/]*" top "${dir}")
  if(top IN_LIST own)
    continue()
  endif()
  if(top STREQUAL "" OR NOT DEFINED "mirror_${top}")
    list(APPEND bad "${t}: tests/${top} mirrors no folder of src/")
    continue()
  endif()
  string(REGEX REPLACE "^[^/]+" "${mirror_${top}}" mirror "${dir}")
  if(NOT IS_DIRECTORY "${SRC}/${mirror}")
    list(APPEND bad "${t}: there is no src/${mirror}")
  elseif(IS_DIRECTORY "${SRC}/${mirror}/${stem}")
    list(APPEND bad "${t}: named for src/${mirror}/${stem}/, it belongs in tests/${dir}/${stem}/")
  endif()
endforeach()

if(bad)
  list(JOIN bad "\n  " shown)
  message(FATAL_ERROR "test files outside the folders that mirror src/:\n  ${shown}")
endif()
