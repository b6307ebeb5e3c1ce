// Fuzzes variable names: a name the host accepts is saved to the config on a
// line of its own and reads back as that same variable, never as another one,
// a comment or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "console/config_store.h"
#include "console/console_variable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (simhost::variableNameProblem(name)) return 0;
    simhost::Console console(16);
    simhost::ConfigStore config(console);
    std::istringstream empty("enable 0\n");
    config.read(empty, "fuzz.cfg");
    config.remember(name, "7");
    std::istringstream written(config.text());
    simhost::ConfigStore reread(console);
    reread.read(written, "written.cfg");
    if (reread.saved(name) != "7") std::abort();
    if (name != "enable" && reread.saved("enable") != "0") std::abort();
    return 0;
}
