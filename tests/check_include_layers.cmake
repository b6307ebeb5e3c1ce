# No include runs back up: each folder of simhost/ includes only headers of its own folder and of
# the folders below it in this order. Folders on one line are side by side (the commands) and
# include none of each other.
set(layers
  "input"
  "output"
  "console"
  "canvas"
  "game"
  "loader"
  "process"
  "core"
  "scenario"
  "session"
  "render"
  "gui"
  "run"
  "check info scaffold suite play"
  "window"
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
