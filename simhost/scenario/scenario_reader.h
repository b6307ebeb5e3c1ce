// Reads and checks a scenario file. Every refusal is one line naming the
// file, the JSON path and what was expected there.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "scenario/scenario.h"

namespace simhost {

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Scenario readScenario(const std::filesystem::path& file);
// `file` names the source in messages and anchors the relative plugin path.
Scenario parseScenario(const std::string& text, const std::filesystem::path& file);

}  // namespace simhost
