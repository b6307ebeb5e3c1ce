/*
 * Turns a module file and an offset into a frame line: each lookup opens its own offline libdwfl
 * session over the file, adds the offset to where that session placed the module, and demangles
 * the symbol found there.
 */
#include "crash/symbolizer.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

namespace simhost {

namespace {

// A name that fails to demangle, such as a C symbol, comes back as given; the unique_ptr frees the
// buffer the demangler allocates.
std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

std::string functionAt(const std::string& module, unsigned long long offset) {
    static const Dwfl_Callbacks callbacks = {dwfl_build_id_find_elf, dwfl_standard_find_debuginfo,
                                             dwfl_offline_section_address, nullptr};
    std::unique_ptr<Dwfl, decltype(&dwfl_end)> session(dwfl_begin(&callbacks), &dwfl_end);
    if (!session) return {};
    Dwfl_Module* file = dwfl_report_offline(session.get(), module.c_str(), module.c_str(), -1);
    dwfl_report_end(session.get(), nullptr, nullptr);
    if (file == nullptr) return {};
    Dwarf_Addr start = 0;
    dwfl_module_info(file, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr);
    const char* name = dwfl_module_addrname(file, start + offset);
    return name != nullptr ? demangled(name) : std::string();
}

}  // namespace

std::string describeFrame(const std::string& module, unsigned long long offset, bool returnAddress) {
    // A return address points just past its call: offset 0x1a40 is looked up as 0x1a3f, so the
    // call's own function is named; offset 0 stays 0.
    const std::string function = functionAt(module, returnAddress && offset > 0 ? offset - 1 : offset);
    if (function.empty()) return fmt::format("{}+{:#x}", module, offset);
    return fmt::format("{}+{:#x} ({})", module, offset, function);
}

}  // namespace simhost
