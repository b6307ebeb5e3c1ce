// The host's own back-end libraries: the parts with heavy dependencies
// (libsimhost_render: cairo; libsimhost_video: FFmpeg; libsimhost_window:
// SDL2 and OpenGL), each opened the first time a command needs it and kept
// open until the process ends, so that a command which needs none of them
// starts without mapping any. Found beside simhost in a build tree, in its
// library folder where it is installed, as the default plugin is. Whether a
// build can draw pictures, write video or open a window is asked here, at run
// time, and nowhere else: the Windows build has none of them, and says so.
#pragma once

#include <string>

namespace simhost {

// The back end `library`'s `entry` function, called with this host's version, or null with the
// reason in `error`: the library is missing or cannot be loaded, has no such entry, or was built
// for another version of simhost. `purpose` names what it is for in that reason.
const void* openBackend(const char* library, const char* entry, const char* purpose, std::string& error);

}  // namespace simhost
