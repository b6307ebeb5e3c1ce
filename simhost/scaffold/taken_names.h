// Names a new plugin cannot take: those the plugin SDK declares at the top of
// its headers (read from the headers when simhost is built, so a class the SDK
// gains is refused without being listed again) and the target names CMake keeps
// for itself, which the project's snake-case target would collide with.
#pragma once

#include <span>
#include <string_view>

namespace simhost {

// The SDK's classes, structs, aliases and outermost namespaces, from its installed headers.
std::span<const std::string_view> sdkDeclaredNames();

// Target names a CMake project cannot define (policy CMP0037, and the generators' own targets).
inline constexpr std::string_view cmakeReservedTargets[] = {
    "all",
    "clean",
    "help",
    "install",
    "test",
    "package",
    "package_source",
    "depend",
    "edit_cache",
    "rebuild_cache",
    "list_install_components",
    "preinstall",
    "ALL_BUILD",
    "ZERO_CHECK",
    "RUN_TESTS",
    "INSTALL",
    "PACKAGE",
};

}  // namespace simhost
