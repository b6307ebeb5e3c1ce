# Dear ImGui 1.86 as Debian ships it: a static archive, which needs stb, found
# through its pkg-config file. Two copies end up in the process on purpose: the
# host's, which owns the context, and the plugin's, whose symbols stay hidden
# inside the module.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui)
add_library(imgui::imgui ALIAS PkgConfig::IMGUI)
