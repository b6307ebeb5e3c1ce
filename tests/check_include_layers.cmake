# No include runs back up: each folder of simhost/ includes only headers of its own folder and of
# the folders below it in this order. Folders on one line are side by side (the commands) and
# include none of each other.
set(layers
  "input"
  "output"
  "console"
  "registry"
  "canvas"
  "game"
  "crash"
  "loader"
  "process"
  "core"
  "scenario"
  "session"
  "testing"
  "render"
  "gui"
  "backend"
  "command"
  "run"
  "check info scaffold suite play"
  "picture video window"
  "cli")
set(rank 0)
foreach(layer ${layers})
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder ${folders})
    set(rank_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE ${ROOT}/simhost ${ROOT}/simhost/*.h ${ROOT}/simhost/*.cpp ${ROOT}/simhost/*.in)
set(faults "")
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT DEFINED rank_${folder})
    string(APPEND faults "\n  ${source}: simhost/${folder}/ has no place in the layers")
    continue()
  endif()
  file(STRINGS ${ROOT}/simhost/${source} includes REGEX "^#include \"[a-z_]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
    if(target STREQUAL folder OR target STREQUAL "pluginsdk")
      continue()
    endif()
    if(NOT DEFINED rank_${target})
      string(APPEND faults "\n  ${source}: includes ${target}/, which has no place in the layers")
    elseif(NOT rank_${target} LESS rank_${folder})
      string(APPEND faults "\n  ${source}: ${folder}/ includes ${target}/, which is not below it: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that run back up or sideways:${faults}")
endif()

# The architecture page's table of layers is this list: a row a layer, in this order, with the
# folders of one layer in one row.
file(STRINGS ${ROOT}/docs/architecture.md rows REGEX "^\\| `[a-z_]+`(, `[a-z_]+`)* \\|")
set(documented "")
foreach(row ${rows})
  string(REGEX MATCH "^\\| [^|]+" cell "${row}")
  string(REGEX REPLACE "[|`,]" "" cell "${cell}")
  string(STRIP "${cell}" cell)
  string(REGEX REPLACE " +" " " cell "${cell}")
  list(APPEND documented "${cell}")
endforeach()
if(NOT documented STREQUAL layers)
  string(REPLACE ";" "\n  " expected "${layers}")
  string(REPLACE ";" "\n  " found "${documented}")
  message(FATAL_ERROR "docs/architecture.md's layer table does not list the layers in order; expected:\n  ${expected}\nfound:\n  ${found}")
endif()
