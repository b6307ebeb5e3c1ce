# pluginsdk_add_plugin(<target> [SETTINGS_PAGE] SOURCES <file>...)
#
# A loadable plugin module: the SDK's base-class members compiled in under the
# plugin-side export define, every other symbol hidden, no symbol left
# undefined. With SETTINGS_PAGE the module links its own copy of Dear ImGui
# 1.86, whose symbols stay inside it: it draws into the host's GUI context once
# AdoptGuiContext hands that over (pluginsdk/imgui_settings_window.h does it).
include_guard(GLOBAL)

# Dear ImGui as imgui::imgui: from a build that defines it, else the Windows kit's own build,
# else Debian's through pkg-config.
macro(_pluginsdk_find_imgui)
  if(TARGET imgui::imgui)
  elseif(TARGET pluginsdk::imgui)
    add_library(imgui::imgui ALIAS pluginsdk::imgui)
  else()
    find_package(PkgConfig REQUIRED)
    # The host's context is a 1.86 one: a page built against any other version would crash in it.
    pkg_check_modules(PLUGINSDK_IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui=1.86)
    add_library(imgui::imgui ALIAS PkgConfig::PLUGINSDK_IMGUI)
  endif()
endmacro()

function(pluginsdk_add_plugin target)
  cmake_parse_arguments(PARSE_ARGV 1 PLUGIN "SETTINGS_PAGE" "" "SOURCES")
  if(PLUGIN_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pluginsdk_add_plugin(${target}): unexpected ${PLUGIN_UNPARSED_ARGUMENTS}; "
                        "expected pluginsdk_add_plugin(<target> [SETTINGS_PAGE] SOURCES <file>...)")
  endif()
  if(NOT PLUGIN_SOURCES)
    message(FATAL_ERROR "pluginsdk_add_plugin(${target}): expected SOURCES and at least one source file")
  endif()
  add_library(${target} MODULE ${PLUGIN_SOURCES})
  if(PLUGINSDK_SHARE_BASE_ARCHIVE AND TARGET pluginsdk_plugin_archive AND NOT PLUGIN_SETTINGS_PAGE)
    # A build of many modules (the SDK's own test fixtures) links one compiled copy of the base
    # members, as a pkg-config build does, instead of compiling them into each.
    target_link_libraries(${target} PRIVATE pluginsdk_plugin_archive pluginsdk::pluginsdk)
  else()
    target_link_libraries(${target} PRIVATE pluginsdk::plugin_base pluginsdk::pluginsdk)
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "lib" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # A missing symbol is found when the module links, not when a host loads it. (A fuzzing build
  # leaves its sanitizer runtime to the executable and sets PLUGINSDK_ALLOW_UNDEFINED.)
  if(NOT WIN32 AND NOT PLUGINSDK_ALLOW_UNDEFINED)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  if(PLUGIN_SETTINGS_PAGE)
    _pluginsdk_find_imgui()
    target_link_libraries(${target} PRIVATE imgui::imgui)
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  endif()
endfunction()
