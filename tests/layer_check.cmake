cmake_minimum_required(VERSION 3.20)
# Fails when a file under SRC includes a file of a folder its own folder may
# not include, when a folder of SRC holding files is not in the table, when the
# table (with what the files include) holds a circle of folders, or when the
# files of one folder include one another in a circle.
#
# An include is read as the compiler finds it: beside the including file
# first ("../screens/x.hpp" is screens' x.hpp), then from SRC.
#
# The table: a folder of src/, then the folders it may include from. Every
# folder that holds files is named, a subfolder too (it is a layer of its
# own); a folder may always include its own files; a folder may take more
# than one row. TABLE names a file of rows to check a tree by instead (the
# rule's own tests run it over small trees).
if(DEFINED TABLE)
  file(STRINGS "${TABLE}" layers REGEX "^[^#]")
else()
  set(layers
    "cmd/qvdesktop: desk/tour desk/app desk core/update platform"
    "desk/tour: desk/app desk/console desk/screens desk/play desk/social desk desk/ui"
    "desk/tour: core/game/orders core/game core/auth platform/gfx platform"
    "desk/app: desk/console desk/screens desk/play desk/social desk desk/ui"
    "desk/app: core/game core/auth core/update platform/gfx platform"
    "desk/console: desk desk/ui core/game core/auth platform/gfx platform"
    "desk/screens: desk desk/ui core/game core/auth core/update platform/gfx platform"
    "desk/play: desk/social desk/terrain desk desk/ui core/game/orders core/game core/auth platform/gfx platform"
    "desk/social: desk desk/ui desk/ui/marks core/game/orders core/game core/auth platform/gfx platform"
    "desk/terrain: desk platform/gfx platform"
    "desk: desk/ui core/game core/auth core/update platform/gfx platform"
    "desk/ui: desk/ui/marks platform/gfx platform"
    "desk/ui/marks: platform"
    "core/auth: core/game platform"
    "core/update: core/game platform"
    "core/game/orders: core/game platform"
    "core/game: platform"
    "platform/gfx: platform"
    "platform:"
  )
endif()

set(folders "")
foreach(row IN LISTS layers)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${row}")
  string(STRIP "${CMAKE_MATCH_1}" from)
  string(STRIP "${CMAKE_MATCH_2}" to)
  string(REGEX REPLACE "[ \t]+" ";" to "${to}")
  if(NOT from IN_LIST folders)
    list(APPEND folders "${from}")
  endif()
  list(APPEND "allow_${from}" ${to})
endforeach()

# One circle of the graph whose edges are "a>b" in the list edgesVar, as
# "a -> b -> a", or "" when there is none. Nodes with no way in are taken
# away until none is left; each node left has a way in from another left, so
# walking those ways back must come round.
function(find_circle edgesVar out)
  set(nodes "")
  foreach(e IN LISTS ${edgesVar})
    string(REPLACE ">" ";" ends "${e}")
    list(GET ends 0 a)
    list(GET ends 1 b)
    list(APPEND nodes "${a}" "${b}")
    list(APPEND "succ_${a}" "${b}")
    list(APPEND "pred_${b}" "${a}")
  endforeach()
  list(REMOVE_DUPLICATES nodes)
  set(ready "")
  foreach(n IN LISTS nodes)
    list(LENGTH "pred_${n}" d)
    set("deg_${n}" ${d})
    if(d EQUAL 0)
      list(APPEND ready "${n}")
    endif()
  endforeach()
  set(gone "")
  while(ready)
    list(POP_FRONT ready n)
    list(APPEND gone "${n}")
    foreach(m IN LISTS "succ_${n}")
      math(EXPR d "${deg_${m}} - 1")
      set("deg_${m}" ${d})
      if(d EQUAL 0)
        list(APPEND ready "${m}")
      endif()
    endforeach()
  endwhile()
  set(left ${nodes})
  if(gone)
    list(REMOVE_ITEM left ${gone})
  endif()
  if(NOT left)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  list(GET left 0 n)
  set(walked "")
  while(NOT n IN_LIST walked)
    list(APPEND walked "${n}")
    foreach(p IN LISTS "pred_${n}")
      if(p IN_LIST left)
        set(n "${p}")
        break()
      endif()
    endforeach()
  endwhile()
  # From n on, walked is the circle found backwards.
  list(FIND walked "${n}" at)
  list(SUBLIST walked ${at} -1 ring)
  list(REVERSE ring)
  # Told from its first name, so the same circle always reads the same.
  set(names ${ring})
  list(SORT names)
  list(GET names 0 head)
  list(FIND ring "${head}" at)
  list(SUBLIST ring ${at} -1 tail)
  list(SUBLIST ring 0 ${at} lead)
  set(ring ${tail} ${lead} "${head}")
  list(JOIN ring " -> " shown)
  set(${out} "${shown}" PARENT_SCOPE)
endfunction()

set(bad "")
set(edges "")
set(inner "")
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.cpp" "${SRC}/*.hpp" "${SRC}/*.cc" "${SRC}/*.h" "${SRC}/*.inc")
foreach(f IN LISTS files)
  get_filename_component(from "${f}" DIRECTORY)
  if(NOT from IN_LIST folders)
    list(APPEND bad "${f}: its folder ${from} is not in the table")
    continue()
  endif()
  file(STRINGS "${SRC}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    set(inc "${CMAKE_MATCH_1}")
    if(EXISTS "${SRC}/${from}/${inc}" AND NOT IS_DIRECTORY "${SRC}/${from}/${inc}")
      cmake_path(SET target NORMALIZE "${from}/${inc}")
    elseif(EXISTS "${SRC}/${inc}" AND NOT IS_DIRECTORY "${SRC}/${inc}")
      cmake_path(SET target NORMALIZE "${inc}")
    else()
      continue()  # not ours
    endif()
    if(target MATCHES "^\\.\\./")
      list(APPEND bad "${f} includes ${inc}, outside src/")
      continue()
    endif()
    get_filename_component(to "${target}" DIRECTORY)
    if(to STREQUAL from)
      list(APPEND inner "${f}>${target}")
      continue()
    endif()
    if(NOT to IN_LIST folders)
      continue()  # that folder's own files say it is not in the table
    endif()
    list(APPEND edges "${from}>${to}")
    if(NOT to IN_LIST "allow_${from}")
      list(APPEND bad "${f} includes ${inc}: ${from} may not include ${to}")
    endif()
  endforeach()
endforeach()

foreach(from IN LISTS folders)
  foreach(to IN LISTS "allow_${from}")
    list(APPEND edges "${from}>${to}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES edges)
find_circle(edges circle)
if(circle)
  list(APPEND bad "a circle of folders: ${circle}")
endif()

# The files of one folder: edges never leave a folder, so each circle lies in
# one. After one is shown its folder is set aside, and the next is looked for.
while(inner)
  find_circle(inner circle)
  if(NOT circle)
    break()
  endif()
  string(REGEX MATCH "^[^ ]+" first "${circle}")
  get_filename_component(dir "${first}" DIRECTORY)
  list(APPEND bad "a circle of files in ${dir}: ${circle}")
  string(REPLACE "." "\\." dirRe "${dir}")
  list(FILTER inner EXCLUDE REGEX "^${dirRe}/[^/>]+>")
endwhile()

if(bad)
  list(JOIN bad "\n  " shown)
  message(FATAL_ERROR "includes that break the layer rule of tests/layer_check.cmake:\n  ${shown}")
endif()
