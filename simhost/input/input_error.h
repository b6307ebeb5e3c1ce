// The error every reader of an outside file throws: one line naming the file,
// the place in it and what was expected there. The command line turns it into
// exit status 2.
#pragma once

#include <stdexcept>

namespace simhost {

class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace simhost
