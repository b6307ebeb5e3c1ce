// Whether a file is a whole ELF shared object, as far as its headers say: a
// linker still writing it, or a copy taken halfway, has program headers, a
// section table or a loaded segment that reach past its end. dlopen of such a
// file fails ("file too short") or, worse, maps pages that are not there and
// faults in the module's constructors; the host looks first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace simhost {

// Why the file is not a complete 64-bit ELF image, or nothing when it is.
std::optional<std::string> elfImageProblem(const std::filesystem::path& file);

}  // namespace simhost
