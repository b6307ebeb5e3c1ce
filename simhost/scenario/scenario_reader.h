// Reads and checks a scenario file. Every refusal is one line naming the
// file, the JSON path and what was expected there.
#pragma once

#include <filesystem>
#include <string>

#include "input/input_error.h"
#include "scenario/scenario.h"

namespace simhost {

class ScenarioError : public InputError {
public:
    using InputError::InputError;
};

// Reads at most inputSizeLimit bytes, nested at most jsonDepthLimit levels; throws ScenarioError.
Scenario readScenario(const std::filesystem::path& file);
// `file` names the source in messages and anchors the relative plugin path.
Scenario parseScenario(const std::string& text, const std::filesystem::path& file);

// One event of `scenario` as its "events" list would hold it, "t" left out or not: what a test fires
// at once. `source` names it in messages.
ScenarioEvent parseEvent(const std::string& text, const Scenario& scenario, const std::filesystem::path& source);

// The plugin modules a scenario file names (its "plugin"), resolved as a run resolves them, even
// when the rest of the file would be refused: what a suite's reports must never be written over.
// Empty when the file is not JSON or names none.
std::vector<std::filesystem::path> namedPlugins(const std::filesystem::path& file);

}  // namespace simhost
