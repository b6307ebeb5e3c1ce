/*
 * Parses and formats value text and keeps one variable's value in three forms: text, float and
 * colour. Every write goes through storeNumber, set(LinearColor) or the Text case of assign, which
 * update all three and then call changed to reach cells and listeners.
 */
#include "console/console_variable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "console/color_text.h"

namespace simhost {

// from_chars takes no leading '+', so one is skipped; the whole text must be consumed and the
// result finite. "+1e3" gives 1000; "1e3x", "+" and "inf" give nothing.
std::optional<float> parseNumberText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    if (*first == '+') ++first;
    float value = 0.0F;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string formatNumberText(float value) { return fmt::format("{}", value); }

std::optional<std::string> variableNameProblem(std::string_view name) {
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    if (name.empty() || name.size() > variableNameLimit || !std::all_of(name.begin(), name.end(), allowed)) {
        return fmt::format("expected a name of 1 to {} letters, digits and '_'", variableNameLimit);
    }
    return std::nullopt;
}

ConsoleVariable::ConsoleVariable(pluginsdk::runtime::CVarDefinition definition) : def(std::move(definition)) {
    // The kind is tried number first, then colour, so a default of "1" makes a number variable;
    // only a default that is neither makes free text.
    if (parseNumberText(def.defaultValue)) {
        valueKind = ValueKind::Number;
    } else if (parseColorText(def.defaultValue)) {
        valueKind = ValueKind::Color;
    } else {
        valueKind = ValueKind::Text;
    }
    // A default is the plugin's own text and stays as given, even where a command could not set it.
    if (assign(def.defaultValue)) valueText = def.defaultValue;
}

std::optional<std::string> ConsoleVariable::assign(std::string_view text) {
    switch (valueKind) {
        // The typed spelling is kept unless bounds move the value: "2.50" stays "2.50", but with a
        // max of 2 it becomes "2".
        case ValueKind::Number: {
            const auto value = parseNumberText(text);
            if (!value) return "a number";
            storeNumber(*value, std::string(text));
            return std::nullopt;
        }
        case ValueKind::Color: {
            const auto value = parseColorText(text);
            if (!value) return "a colour as #RRGGBBAA or #RRGGBB";
            set(*value);
            return std::nullopt;
        }
        // Free text also feeds the number and colour forms, falling back to 0 and LinearColor{}:
        // "1" makes boolValue true, "on" makes it false.
        case ValueKind::Text: {
            // A saved value is one config line: a line break in it would become a line of its own.
            if (std::any_of(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
                return "text without line breaks or other control characters";
            }
            const std::string before = std::exchange(valueText, std::string(text));
            number = parseNumberText(text).value_or(0.0F);
            color = parseColorText(text).value_or(LinearColor{});
            changed(before);
            return std::nullopt;
        }
    }
    return "a value";
}

void ConsoleVariable::set(int value) { storeNumber(static_cast<float>(value), std::to_string(value)); }

void ConsoleVariable::set(float value) { storeNumber(value, formatNumberText(value)); }

void ConsoleVariable::set(LinearColor value) {
    // Out of range, the value reads back as its text and the config hold it; within, it keeps its
    // fractions (a colour picker's), which only the text rounds.
    color = clampedColor(value);
    const std::string before = std::exchange(valueText, formatColorText(value));
    number = 0.0F;
    changed(before);
}

// Bounds clamp before anything is stored: with min 0 and max 10, 12 stores 10 and the text "10"
// instead of the given one. The colour form is what the stored text parses to as a colour, else
// LinearColor{}.
void ConsoleVariable::storeNumber(float value, std::string text) {
    float clamped = value;
    // Not-a-number passes every comparison untouched, so a bounded variable takes its lower end instead.
    if (std::isnan(clamped) && (def.hasMin || def.hasMax)) clamped = def.hasMin ? def.min : def.max;
    if (def.hasMin) clamped = std::max(clamped, def.min);
    if (def.hasMax) clamped = std::min(clamped, def.max);
    number = clamped;
    const std::string before = std::exchange(valueText, clamped == value ? std::move(text) : formatNumberText(clamped));
    color = parseColorText(valueText).value_or(LinearColor{});
    changed(before);
}

void ConsoleVariable::changed(const std::string& before) {
    // Cells and the change listener run on every write, even one that leaves the text as it was;
    // only value listeners need a real change.
    for (const auto& binding : boolCells) *binding.cell = boolValue();
    for (const auto& binding : floatCells) *binding.cell = floatValue();
    if (onChange) onChange(*this);
    if (valueText == before || listeners.empty()) return;
    // notifying counts nested listener calls: with listenerDepth 16, a change made from the
    // sixteenth level is cut. Only the first cut notice of each owner runs, taken from a copy so a
    // notice may unbind.
    if (notifying >= listenerDepth) {
        // Said, not silently dropped: listeners that keep changing the value are a plugin's fault.
        const std::vector<Binding<CutNotice>> notices = cutNotices;
        std::vector<const void*> told;
        for (const auto& notice : notices) {
            if (std::find(told.begin(), told.end(), notice.owner) != told.end()) continue;
            told.push_back(notice.owner);
            (*notice.cell)();
        }
        return;
    }
    ++notifying;
    // A copy: a listener may add others, which hear from the next change.
    const std::vector<Binding<ValueListener>> current = listeners;
    for (const auto& listener : current) (*listener.cell)(before);
    --notifying;
}

void ConsoleVariable::listen(ValueListener listener, const void* owner, CutNotice cut) {
    // An empty listener is ignored; the cut notice is stored under the same owner, so unbind
    // removes both.
    if (!listener) return;
    listeners.push_back({std::make_shared<ValueListener>(std::move(listener)), owner});
    if (cut) cutNotices.push_back({std::make_shared<CutNotice>(std::move(cut)), owner});
}

void ConsoleVariable::bind(std::shared_ptr<bool> cell, const void* owner) {
    // The cell gets the current value at once, not only on the next change.
    if (!cell) return;
    *cell = boolValue();
    boolCells.push_back({std::move(cell), owner});
}

void ConsoleVariable::bind(std::shared_ptr<float> cell, const void* owner) {
    if (!cell) return;
    *cell = floatValue();
    floatCells.push_back({std::move(cell), owner});
}

// Removes every kind of binding the owner holds; the listener set by setChangeListener stays.
void ConsoleVariable::unbind(const void* owner) {
    std::erase_if(boolCells, [owner](const auto& binding) { return binding.owner == owner; });
    std::erase_if(floatCells, [owner](const auto& binding) { return binding.owner == owner; });
    std::erase_if(listeners, [owner](const auto& binding) { return binding.owner == owner; });
    std::erase_if(cutNotices, [owner](const auto& binding) { return binding.owner == owner; });
}

}  // namespace simhost
