// Names the function at an offset in a module file, from the module's symbol
// table or debug information, through libdw (elfutils). The supervising
// parent uses it for a crashed session's backtrace: the crashed process itself
// cannot safely read files or allocate.
#pragma once

#include <string>

namespace simhost {

// "MODULE+0xOFFSET (FUNCTION)", or without the function where the module names none there.
// `returnAddress`: the offset is where a call returns to, so the call itself is looked up.
std::string describeFrame(const std::string& module, unsigned long long offset, bool returnAddress);

}  // namespace simhost
