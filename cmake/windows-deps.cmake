# Dependencies of the Windows build. Debian's -dev packages are Linux
# binaries, so the header-only libraries are used from their Debian headers
# (through a folder of links, so that no other Linux header is on the include
# path), GoogleTest is built from Debian's googletest sources, and Dear ImGui
# from its Debian source package, fetched into the build tree.
set(PADWATCH_THIRD_PARTY ${CMAKE_BINARY_DIR}/third_party)
file(MAKE_DIRECTORY ${PADWATCH_THIRD_PARTY}/include)
foreach(header_dir fmt nlohmann CLI)
  if(NOT EXISTS ${PADWATCH_THIRD_PARTY}/include/${header_dir})
    file(CREATE_LINK /usr/include/${header_dir} ${PADWATCH_THIRD_PARTY}/include/${header_dir} SYMBOLIC)
  endif()
endforeach()

add_library(fmt_header_only INTERFACE)
target_include_directories(fmt_header_only SYSTEM INTERFACE ${PADWATCH_THIRD_PARTY}/include)
target_compile_definitions(fmt_header_only INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS fmt_header_only)
add_library(third_party_headers INTERFACE)
target_include_directories(third_party_headers SYSTEM INTERFACE ${PADWATCH_THIRD_PARTY}/include)
add_library(nlohmann_json::nlohmann_json ALIAS third_party_headers)
add_library(CLI11::CLI11 ALIAS third_party_headers)

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# googletest's own build defines the GTest:: names already.

execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-imgui-source.sh ${PADWATCH_THIRD_PARTY}
                RESULT_VARIABLE imgui_fetched)
if(NOT imgui_fetched EQUAL 0)
  message(FATAL_ERROR "could not fetch Dear ImGui's Debian source package (scripts/fetch-imgui-source.sh)")
endif()
set(IMGUI_SOURCE ${PADWATCH_THIRD_PARTY}/imgui)
add_library(imgui_windows STATIC
  ${IMGUI_SOURCE}/imgui.cpp ${IMGUI_SOURCE}/imgui_draw.cpp ${IMGUI_SOURCE}/imgui_tables.cpp
  ${IMGUI_SOURCE}/imgui_widgets.cpp ${IMGUI_SOURCE}/imgui_demo.cpp ${IMGUI_SOURCE}/misc/cpp/imgui_stdlib.cpp)
target_include_directories(imgui_windows SYSTEM PUBLIC $<BUILD_INTERFACE:${IMGUI_SOURCE}>
                                                      $<BUILD_INTERFACE:${IMGUI_SOURCE}/misc/cpp>
                                                      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/imgui>)
target_compile_options(imgui_windows PRIVATE -w)
add_library(imgui::imgui ALIAS imgui_windows)
# The Windows kit carries this build for plugins' settings pages, as pluginsdk::imgui: there is no
# Debian package of Dear ImGui for mingw-w64.
set_target_properties(imgui_windows PROPERTIES EXPORT_NAME imgui)
install(TARGETS imgui_windows EXPORT pluginsdkTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sdk)
install(FILES ${IMGUI_SOURCE}/imgui.h ${IMGUI_SOURCE}/imconfig.h ${IMGUI_SOURCE}/misc/cpp/imgui_stdlib.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/imgui COMPONENT sdk)

# The MinGW runtime DLLs go beside the programs, where Windows (and Wine) look first.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime} OUTPUT_VARIABLE runtime_path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(COPY ${runtime_path} DESTINATION ${CMAKE_BINARY_DIR}/bin)
  install(FILES ${runtime_path} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT host)
endforeach()
