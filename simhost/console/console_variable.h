// One console variable as the host keeps it. The value is text; the kind is
// fixed by the default at registration (a number, a "#RRGGBBAA" colour, or
// free text) and decides what text a console command or config line may set.
// Registered bounds clamp every write.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pluginsdk/runtime.h"

namespace simhost {

enum class ValueKind { Number, Color, Text };

// What a variable's name must be, so that a saved config line, a console command and cvarlist read it
// back as the one variable: letters, digits and '_', at most this many.
inline constexpr std::size_t variableNameLimit = 64;
// Why `name` cannot name a variable, or nothing when it can.
std::optional<std::string> variableNameProblem(std::string_view name);

class ConsoleVariable {
public:
    using ChangeListener = std::function<void(const ConsoleVariable&)>;
    using ValueListener = std::function<void(const std::string& oldValue)>;

    explicit ConsoleVariable(pluginsdk::runtime::CVarDefinition definition);

    const pluginsdk::runtime::CVarDefinition& definition() const { return def; }
    const std::string& name() const { return def.name; }
    ValueKind kind() const { return valueKind; }
    const std::string& text() const { return valueText; }

    bool boolValue() const { return number != 0.0F; }
    float floatValue() const { return number; }
    LinearColor colorValue() const { return color; }

    // Sets the value from text. On failure returns what was expected and changes nothing.
    std::optional<std::string> assign(std::string_view text);
    void set(int value);
    void set(float value);
    void set(LinearColor value);

    // Cells are written at once and on every change, until their owner unbinds.
    void bind(std::shared_ptr<bool> cell, const void* owner);
    void bind(std::shared_ptr<float> cell, const void* owner);
    // Called after every write that alters the text of the value, with the text before it, until the
    // owner unbinds. A listener's own writes notify in turn, up to `listenerDepth` levels, where they
    // stop: two that keep undoing each other must not recurse without end. `cut` is called each time
    // a change goes unheard for that reason.
    static constexpr int listenerDepth = 16;
    using CutNotice = std::function<void()>;
    void listen(ValueListener listener, const void* owner, CutNotice cut = {});
    void unbind(const void* owner);  // the owner's cells and listeners

    void setChangeListener(ChangeListener listener) { onChange = std::move(listener); }

private:
    template <typename T>
    struct Binding {
        std::shared_ptr<T> cell;
        const void* owner;
    };

    void storeNumber(float value, std::string text);
    void changed(const std::string& before);

    pluginsdk::runtime::CVarDefinition def;
    ValueKind valueKind;
    std::string valueText;
    float number = 0.0F;
    LinearColor color{};
    std::vector<Binding<bool>> boolCells;
    std::vector<Binding<float>> floatCells;
    std::vector<Binding<ValueListener>> listeners;
    std::vector<Binding<CutNotice>> cutNotices;
    int notifying = 0;
    ChangeListener onChange;
};

// A finite number in decimal or exponent notation ("2.25", "-1", "1e3", a leading "+" allowed); nothing else.
std::optional<float> parseNumberText(std::string_view text);
// The shortest text that reads back as the same float.
std::string formatNumberText(float value);

}  // namespace simhost
