cmake_minimum_required(VERSION 3.20)
# Fails when a file under SRC includes a file of a folder its own folder may
# not include, when a folder of SRC is not in the table, or when the table
# (with what the files include) holds a circle.
#
# The table: a folder of src/, then the folders it may include from. A file
# belongs to the longest folder of the table its path starts with; a folder
# may always include its own files; a folder may take more than one row.
set(layers
  "cmd: desk/tour desk/app desk core/update platform"
  "desk/tour: desk/app desk/console desk/screens desk/play desk/social desk desk/ui"
  "desk/tour: core/game core/auth platform/gfx platform"
  "desk/app: desk/console desk/screens desk/play desk/social desk desk/ui"
  "desk/app: core/game core/auth core/update platform/gfx platform"
  "desk/console: desk desk/ui core/game core/auth platform/gfx platform"
  "desk/screens: desk desk/ui core/game core/auth core/update platform/gfx platform"
  "desk/play: desk/social desk/terrain desk desk/ui core/game core/auth platform/gfx platform"
  "desk/social: desk desk/ui core/game core/auth platform/gfx platform"
  "desk/terrain: desk platform/gfx platform"
  "desk: desk/ui core/game core/auth core/update platform/gfx platform"
  "desk/ui: platform/gfx platform"
  "core/auth: core/game platform"
  "core/update: core/game platform"
  "core/game: platform"
  "platform/gfx: platform"
  "platform:"
)

set(folders "")
foreach(row IN LISTS layers)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${row}")
  set(from "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" to)
  string(REPLACE " " ";" to "${to}")
  if(NOT from IN_LIST folders)
    list(APPEND folders "${from}")
  endif()
  list(APPEND "allow_${from}" ${to})
endforeach()

# The table's folder of a path relative to SRC (a file's folder), or "".
function(layer_of dir out)
  set(best "")
  foreach(f IN LISTS folders)
    string(LENGTH "${f}" n)
    string(LENGTH "${best}" bn)
    if((dir STREQUAL f OR dir MATCHES "^${f}/") AND n GREATER bn)
      set(best "${f}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(bad "")
set(edges "")
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.cpp" "${SRC}/*.hpp" "${SRC}/*.cc" "${SRC}/*.h")
foreach(f IN LISTS files)
  get_filename_component(dir "${f}" DIRECTORY)
  layer_of("${dir}" from)
  if(from STREQUAL "")
    list(APPEND bad "${f}: its folder is not in the table")
    continue()
  endif()
  file(STRINGS "${SRC}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    set(inc "${CMAKE_MATCH_1}")
    if(NOT EXISTS "${SRC}/${inc}")
      continue()  # beside the file, or not ours
    endif()
    get_filename_component(idir "${inc}" DIRECTORY)
    layer_of("${idir}" to)
    if(to STREQUAL from OR to STREQUAL "")
      continue()
    endif()
    list(APPEND edges "${from}>${to}")
    if(NOT to IN_LIST "allow_${from}")
      list(APPEND bad "${f} includes ${inc}: ${from} may not include ${to}")
    endif()
  endforeach()
endforeach()

# Circles: a folder that includes (or may include) none of those left, or
# that none of those left includes, is taken away until none is; whatever is
# left lies on a circle.
foreach(from IN LISTS folders)
  foreach(to IN LISTS "allow_${from}")
    list(APPEND edges "${from}>${to}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES edges)
set(left ${folders})
set(moved TRUE)
while(moved)
  set(moved FALSE)
  foreach(n IN LISTS left)
    set(out FALSE)
    set(in FALSE)
    foreach(e IN LISTS edges)
      string(REPLACE ">" ";" ends "${e}")
      list(GET ends 0 a)
      list(GET ends 1 b)
      if(a STREQUAL n AND b IN_LIST left)
        set(out TRUE)
      endif()
      if(b STREQUAL n AND a IN_LIST left)
        set(in TRUE)
      endif()
    endforeach()
    if(NOT out OR NOT in)
      list(REMOVE_ITEM left "${n}")
      set(moved TRUE)
    endif()
  endforeach()
endwhile()
if(left)
  list(JOIN left ", " shown)
  list(APPEND bad "a circle runs through: ${shown}")
endif()

if(bad)
  list(JOIN bad "\n  " shown)
  message(FATAL_ERROR "folders include across the layers of tests/layer_check.cmake:\n  ${shown}")
endif()
