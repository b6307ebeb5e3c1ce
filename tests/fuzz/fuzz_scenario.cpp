// Fuzzes the scenario reader: any bytes either parse to a scenario whose
// motion can be sampled, or are refused with a ScenarioError.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/car_path.h"
#include "scenario/scenario_reader.h"
#include "scenario/scene_motion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const simhost::Scenario scenario = simhost::parseScenario(text, "fuzz.json");
        const std::size_t frames = scenario.frameCount();
        for (const double t : {0.0, scenario.duration / 2, scenario.duration, scenario.frameTime(frames - 1)}) {
            for (const auto& car : scenario.cars) {
                simhost::carLocationAt(car, t);
                simhost::travelDirectionAt(car, t);
            }
            if (const auto* keyframes = std::get_if<std::vector<simhost::CameraKeyframe>>(&scenario.camera)) {
                simhost::keyframedCameraAt(*keyframes, t);
            }
        }
    } catch (const simhost::ScenarioError&) {
    }
    return 0;
}
