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

#include "input/input_error.h"
#include "run/expected_draws.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(fuzzing::scratchFile("fuzz_expected_draws"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        simhost::ExpectedDraws expected = simhost::ExpectedDraws::read(fuzzing::scratchFile("fuzz_expected_draws"));
        expected.compareFrame(0, 0.0, {}, 0.05);
        expected.finish();
        std::ostringstream report;
        expected.report(report);
    } catch (const simhost::InputError&) {
        // Refused with its one line: what a bad file must get.
    }
    return 0;
}
