#include "loader/plugin_scope.h"

#include <utility>

#include "input/echo.h"
#include "pluginsdk/wrappers/canvas.h"

namespace simhost {

namespace {

// What a second registration must repeat: the default and the bounds.
std::string definitionText(const pluginsdk::runtime::CVarDefinition& definition) {
    std::string text = fmt::format("default '{}'", echoed(definition.defaultValue, 64));
    if (definition.hasMin) text += fmt::format(", min {}", definition.min);
    if (definition.hasMax) text += fmt::format(", max {}", definition.max);
    return text;
}

}  // namespace

// A variable as this plugin holds it: bindings made through it belong to the plugin.
class PluginScope::ScopedCVar final : public pluginsdk::runtime::CVar {
public:
    ScopedCVar(std::shared_ptr<ConsoleVariable> variable, const PluginScope* owner)
        : variable(std::move(variable)), owner(owner) {}

    bool boolValue() const override { return variable->boolValue(); }
    float floatValue() const override { return variable->floatValue(); }
    LinearColor colorValue() const override { return variable->colorValue(); }
    std::string stringValue() const override { return variable->text(); }
    void setValue(int value) override { write(value); }
    void setValue(float value) override { write(value); }
    void setValue(LinearColor value) override { write(value); }
    void bindTo(std::shared_ptr<bool> cell) override { variable->bind(std::move(cell), owner); }
    void bindTo(std::shared_ptr<float> cell) override { variable->bind(std::move(cell), owner); }

    const std::shared_ptr<ConsoleVariable>& target() const { return variable; }

private:
    template <typename T>
    void write(T value) {
        owner->host.cvars.notePluginWrite(PluginWrite{owner->name, variable->name(), value});
        variable->set(value);
    }

    std::shared_ptr<ConsoleVariable> variable;
    const PluginScope* owner;
};

PluginScope::PluginScope(std::string pluginName, HostServices services, std::size_t slot)
    : name(std::move(pluginName)), slot(slot), who("plugin " + name), host(services) {}

PluginScope::~PluginScope() { release(); }

void PluginScope::release() {
    host.drawables.releaseOwner(this);
    host.hooks.releaseOwner(this);
    host.cvars.releaseOwner(this);
    resolved.clear();
    handles.clear();
}

void PluginScope::reportEscape(std::string_view what, std::string_view reason) noexcept {
    try {
        host.console.error(fmt::format("plugin {}: {} threw: {}", name, what, reason));
    } catch (...) {
        // Nothing more can be said when even the error line cannot be written.
    }
}

pluginsdk::runtime::CVar* PluginScope::handleFor(const std::shared_ptr<ConsoleVariable>& variable) {
    const auto found = handles.find(variable->name());
    if (found != handles.end() && found->second->target() == variable) return found->second.get();
    auto handle = std::make_unique<ScopedCVar>(variable, this);
    ScopedCVar* result = handle.get();
    handles.insert_or_assign(variable->name(), std::move(handle));
    return result;
}

pluginsdk::runtime::CVar* PluginScope::registerCvar(const pluginsdk::runtime::CVarDefinition& definition) {
    if (const auto existing = host.cvars.find(definition.name)) {
        const std::string had = definitionText(existing->definition());
        if (const std::string asked = definitionText(definition); asked != had) {
            host.console.error(fmt::format("plugin {}: registers {} again with {}, but it has {}; the first holds",
                                           name, echoed(definition.name, 64), asked, had));
        }
    }
    return handleFor(host.cvars.registerVariable(definition, this));
}

pluginsdk::runtime::CVar* PluginScope::findCvar(const std::string& cvarName) {
    if (resolvedGeneration != host.cvars.generation()) {
        resolved.clear();
        resolvedGeneration = host.cvars.generation();
    }
    if (const auto known = resolved.find(cvarName); known != resolved.end()) return known->second;
    const auto variable = host.cvars.find(cvarName);
    pluginsdk::runtime::CVar* handle = variable ? handleFor(variable) : nullptr;
    resolved.emplace(cvarName, handle);
    return handle;
}

void PluginScope::log(std::string text) { host.console.log(std::move(text)); }

void PluginScope::registerDrawable(pluginsdk::runtime::DrawableCallback callback) {
    host.drawables.add(
        [this, callback = std::move(callback)](CanvasWrapper canvas) { guard("drawable", [&] { callback(canvas); }); },
        this, name, slot);
}

void PluginScope::noteHookedName(const std::string& functionName) {
    if (host.hooks.isFired(functionName)) return;
    host.console.error(fmt::format("plugin {}: hooks '{}', which this host never fires", name, echoed(functionName)));
}

void PluginScope::hookEvent(const std::string& functionName, pluginsdk::runtime::EventCallback callback) {
    noteHookedName(functionName);
    host.hooks.add(
        functionName,
        [this, callback = std::move(callback)](std::string eventName) {
            guard("hook " + eventName, [&] { callback(eventName); });
        },
        this);
}

void PluginScope::hookEventWithCaller(const std::string& functionName,
                                      pluginsdk::runtime::CallerEventCallback callback) {
    noteHookedName(functionName);
    host.hooks.addWithCaller(
        functionName,
        [this, callback = std::move(callback)](pluginsdk::runtime::Actor* caller, void* params, std::string eventName) {
            guard("hook " + eventName, [&] { callback(caller, params, eventName); });
        },
        this);
}

pluginsdk::runtime::Server* PluginScope::currentGameState() {
    return host.world.gameStatePresent ? &host.world.match : nullptr;
}

pluginsdk::runtime::Camera* PluginScope::camera() { return &host.world.camera; }

}  // namespace simhost
