# Checks the built Linux module: the names it must export, and that the
# compiler fused no multiply-add anywhere in it (the overlay's float
# arithmetic must round after every operation).
execute_process(COMMAND nm -D --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm -D ${MODULE} failed")
endif()
foreach(name exports getPlugin deleteMe _ZN9BakkesMod6Plugin15BakkesModPluginC1Ev _ZN9BakkesMod6Plugin15BakkesModPluginD1Ev
        _ZN9BakkesMod6Plugin15BakkesModPlugin6onLoadEv _ZN9BakkesMod6Plugin15BakkesModPlugin8onUnloadEv
        _ZN9BakkesMod6Plugin15BakkesModPluginaSERKS1_ _ZN9BakkesMod6Plugin15BakkesModPluginaSEOS1_
        _ZTVN9BakkesMod6Plugin15BakkesModPluginE)
  if(NOT symbols MATCHES " ${name}\n")
    message(FATAL_ERROR "${MODULE} does not export ${name}")
  endif()
endforeach()
if(symbols MATCHES "ImGui")
  message(FATAL_ERROR "${MODULE} exports its private copy of Dear ImGui")
endif()
execute_process(COMMAND objdump -d --no-show-raw-insn ${MODULE} OUTPUT_VARIABLE code RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump -d ${MODULE} failed")
endif()
if(code MATCHES "vfn?m(add|sub)[0-9]*[sp][sd]")
  message(FATAL_ERROR "${MODULE} contains fused multiply-add instructions")
endif()
