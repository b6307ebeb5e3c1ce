/*
 * Checks that a file's headers fit within its size before it is mapped. The 64-byte ELF64 file
 * header is read first, and its program-header and section-table extents are checked against the
 * file size. Then each program header is read, and the file extent of each loadable segment is
 * checked the same way. The first problem found is returned as text; nothing is returned when all
 * of them fit.
 */
#include "loader/elf_image.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include <fmt/format.h>

namespace simhost {

namespace {

// The fields of the ELF64 file header and program header the check reads, at their offsets.
template <typename T>
T field(const std::vector<unsigned char>& bytes, std::size_t offset) {
    // Zero-initialised and copied with memcpy, so an unaligned offset is read without an aligned
    // load; callers keep offset plus sizeof(T) within bytes.
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace

std::optional<std::string> elfImageProblem(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return "cannot be read: " + error.message();
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> header(64);
    if (size < header.size() || !in.read(reinterpret_cast<char*>(header.data()), 64)) {
        return fmt::format("{} bytes, shorter than an ELF header", size);
    }
    if (std::memcmp(header.data(),
                    "\x7f"
                    "ELF",
                    4) != 0)
        return "not an ELF file";
    if (header[4] != 2) return "not a 64-bit ELF file";
    const auto phoff = field<std::uint64_t>(header, 32);
    const auto shoff = field<std::uint64_t>(header, 40);
    const auto phentsize = field<std::uint16_t>(header, 54);
    const auto phnum = field<std::uint16_t>(header, 56);
    const auto shentsize = field<std::uint16_t>(header, 58);
    const auto shnum = field<std::uint16_t>(header, 60);
    // Tested as length <= size - offset only after offset <= size, so a sum near 2^64 cannot wrap
    // round and pass: offset 100 and length 2^64-50 with size 1000 fails, as 2^64-50 exceeds 900.
    const auto within = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    if (!within(phoff, std::uint64_t{phentsize} * phnum)) {
        return fmt::format("{} bytes, its program headers end past it: the file is incomplete", size);
    }
    if (!within(shoff, std::uint64_t{shentsize} * shnum)) {
        return fmt::format("{} bytes, its section table ends past it: the file is incomplete", size);
    }
    if (phentsize < 56) return "program headers smaller than ELF64's";
    std::vector<unsigned char> program(phentsize);
    for (std::uint16_t i = 0; i < phnum; ++i) {
        in.seekg(static_cast<std::streamoff>(phoff + std::uint64_t{i} * phentsize));
        if (!in.read(reinterpret_cast<char*>(program.data()), phentsize)) return "its program headers cannot be read";
        constexpr std::uint32_t loadable = 1;
        // Only PT_LOAD entries, type 1, map file bytes; the rest are skipped.
        if (field<std::uint32_t>(program, 0) != loadable) continue;
        if (!within(field<std::uint64_t>(program, 8), field<std::uint64_t>(program, 32))) {
            return fmt::format("{} bytes, a loaded segment ends past it: the file is incomplete", size);
        }
    }
    return std::nullopt;
}

}  // namespace simhost
