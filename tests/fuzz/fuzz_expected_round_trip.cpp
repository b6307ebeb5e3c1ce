// Fuzzes the round trip of a run's draws through the draw log that
// --update-expect writes: whatever the plugin drew (any float, however far off
// the screen, NaN and infinities included, any bytes of text), the same draws
// compared with that file match it, with the tightest tolerance.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/expected_draws.h"
#include "scratch_file.h"
#include "session/draw_log.h"

namespace {

// Reads the input front to back; past its end, zeros.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    float number() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string text() {
        std::string made;
        for (std::uint8_t n = byte() % 8; n > 0; --n) made += static_cast<char>(byte());
        return made;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    std::vector<simhost::DrawCall> calls;
    while (!in.empty() && calls.size() < 64) {
        simhost::DrawCall call;
        call.kind = static_cast<simhost::DrawKind>(in.byte() % 4);
        call.text = in.text();
        call.plugin = in.text();
        call.position = Vector2F{in.number(), in.number()};
        call.end = Vector2F{in.number(), in.number()};
        call.size = Vector2F{in.number(), in.number()};
        call.scaleX = in.number();
        call.scaleY = in.number();
        call.width = in.number();
        call.color = LinearColor{in.number(), in.number(), in.number(), in.number()};
        if (call.kind != simhost::DrawKind::Text) call.text.clear();
        calls.push_back(std::move(call));
    }
    std::string lines;
    for (const simhost::DrawCall& call : calls) simhost::appendDrawLogLine(lines, 0, 0.0, call);
    std::ofstream(fuzzing::scratchFile("fuzz_expected_round_trip"), std::ios::binary | std::ios::trunc) << lines;
    simhost::ExpectedDraws expected = simhost::ExpectedDraws::read(fuzzing::scratchFile("fuzz_expected_round_trip"));
    expected.compareFrame(0, 0.0, calls, 0.0);
    expected.finish();
    if (expected.differing() != 0) {
        std::ostringstream report;
        expected.report(report);
        std::fprintf(stderr, "%s", report.str().c_str());
        std::abort();  // a run's own --update-expect file fails it
    }
    return 0;
}
