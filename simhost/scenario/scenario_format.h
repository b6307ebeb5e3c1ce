// What a scenario file may hold: each object's keys with what they hold and their defaults, and
// the event types. The reader checks files against this table and `simhost run --help` prints
// it, so that neither can name a key the other does not know.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/scenario.h"

namespace simhost {

// The values a number key takes: from `low` (or above it, when `lowExcluded`) up to `high`.
struct NumberRange {
    double low;
    double high;
    bool lowExcluded = false;
};

// Ranges several keys share.
inline constexpr NumberRange timeRange{0.0, 1e300};       // a time in the scenario, in seconds
inline constexpr NumberRange boostRange{0.0, 100.0};      // a boost amount
inline constexpr NumberRange fovRange{0.0, 179.0, true};  // a camera's horizontal field of view, in degrees
inline constexpr NumberRange axisRange{-1.0, 1.0};        // a stick or trigger of a car's controls

// How fast a path may move what follows it, in units per second: a path's points closer in time
// or farther apart would give speeds beyond what the world's arithmetic keeps finite.
inline constexpr double maxPathSpeed = 1e8;

// "from 0 to 100", "above 0, at most 179".
std::string rangeText(const NumberRange& range);

struct ScenarioKey {
    std::string name;
    std::string holds;      // with its range, for a number key that has one
    std::string byDefault;  // as the reader fills it in; "required" for a key a file must give
    std::optional<NumberRange> range = std::nullopt;
};

struct ScenarioObject {
    std::string name;  // "scenario", "car", "path point", ...
    std::vector<ScenarioKey> keys;
    std::vector<std::string_view> keyNames;  // the same keys, as the reader checks them
};

struct EventKind {
    EventType type;
    std::string name;                        // its "type"
    std::string holds;                       // its keys besides "t" and "type", and what it does
    std::vector<std::string_view> keyNames;  // every key it may have, "t" and "type" included
};

const std::vector<ScenarioObject>& scenarioObjects();
const ScenarioObject& scenarioObject(std::string_view name);
const std::vector<EventKind>& eventKinds();
// The kind named `type`; null for a type no event has.
const EventKind* eventKindNamed(std::string_view type);
// "pickup, replay, ...": every event type, in the table's order.
std::string eventTypeList();

// A key's line in the help: its name, what it holds and its default.
std::string scenarioKeyLine(const ScenarioKey& key);
// An event kind's line in the help.
std::string eventKindLine(const EventKind& kind);
// Every object with its keys, then the event types, a line each.
std::string scenarioFormatText();

}  // namespace simhost
