/*
 * Opens the play window's backend library by name and returns its entry point as a WindowBackend.
 */
#include "play/play_window.h"

#include "loader/backend_library.h"

namespace simhost {

const WindowBackend* windowBackend(std::string& error) {
    // The entry point is cast unchecked, so the library must export a WindowBackend under that
    // name.
    return static_cast<const WindowBackend*>(
        openBackend("libsimhost_window.so", windowBackendEntryName, "the play window", error));
}

}  // namespace simhost
