// Standard input, output and error kept open whatever plugin code does to them.
// A descriptor a plugin closes is the next one the system hands out: the next
// file the host opened would take it, and every line the host writes to its
// standard output or error would land in that file (a draw log, an expected
// file). A closed one is opened again on the null device, and said once.
#pragma once

namespace simhost {

// Reopens each of descriptors 0, 1 and 2 that is closed on the null device; says on standard error
// which a plugin closed. Called where plugin code has run and before the host opens files: after
// loading, after each frame, after unloading.
void keepStandardStreams();
// The same, said to no one: for a process started with one of them closed.
void openStandardStreams();

}  // namespace simhost
