// Counts heap allocations made through operator new in this binary, so a
// benchmark can report allocations per frame.
#pragma once

#include <cstddef>

namespace bench {

std::size_t allocationCount();

}  // namespace bench
