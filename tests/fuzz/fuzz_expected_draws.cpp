// Fuzzes expected-draws files: any bytes are read as a draw log or refused
// with an InputError, and a file that reads compares against a frame and
// reports its differences without fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "input/input_error.h"
#include "run/expected_draws.h"

namespace {

// One file of this process's, rewritten for each input.
const std::string& inputFile() {
    static const std::string path = [] {
        std::string name = "/tmp/fuzz_expected_draws.XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) std::abort();
        ::close(fd);
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(inputFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        simhost::ExpectedDraws expected = simhost::ExpectedDraws::read(inputFile());
        expected.compareFrame(0, 0.0, {}, 0.05);
        expected.finish();
        std::ostringstream report;
        expected.report(report);
    } catch (const simhost::InputError&) {
        // Refused with its one line: what a bad file must get.
    }
    return 0;
}
