# Checks what the simhost executable maps at start: none of the heavy
# libraries (those come with the back ends, loaded by the commands that use
# them), and that each back end exports its entry point and none of the host's
# code or of the copy of Dear ImGui it carries.
execute_process(COMMAND ldd ${SIMHOST} OUTPUT_VARIABLE needed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${SIMHOST} failed")
endif()
foreach(heavy libavcodec libavformat libswscale libcairo libpng libSDL2 libGL libOpenGL libfontconfig libX11)
  if(needed MATCHES "${heavy}[.-]")
    message(FATAL_ERROR "simhost maps ${heavy} at start:\n${needed}")
  endif()
endforeach()
foreach(backend render video window)
  set(module ${BIN}/libsimhost_${backend}.so)
  execute_process(COMMAND nm -D --defined-only ${module} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "nm -D ${module} failed")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
  foreach(line ${lines})
    # The linker's own section bounds aside, and the weak instantiations of the standard library's
    # templates, which its headers give default visibility (an unoptimised build keeps them).
    if(line MATCHES " (simhost_${backend}_backend|__bss_start|_edata|_end)$")
      continue()
    endif()
    if(line MATCHES " [WwVvu] " AND NOT line MATCHES "simhost|ImGui")
      continue()
    endif()
    message(FATAL_ERROR "${module} exports more than its entry point: ${line}")
  endforeach()
endforeach()
