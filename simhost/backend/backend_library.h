// The host's own back-end libraries: the parts with heavy dependencies
// (libsimhost_render: cairo; libsimhost_video: FFmpeg; libsimhost_window:
// SDL2 and OpenGL), each opened the first time a command needs it and kept
// open until the process ends, so that a command which needs none of them
// starts without mapping any. Found beside simhost in a build tree, in its
// library folder where it is installed, as the default plugin is.
#pragma once

#include <string>

namespace simhost {

// The back end `library`'s `entry` function, called with this host's version, or null with the
// reason in `error`: the library is missing or cannot be loaded, has no such entry, or was built
// for another version of simhost. `purpose` names what it is for in that reason.
const void* openBackend(const char* library, const char* entry, const char* purpose, std::string& error);

}  // namespace simhost
