#include "loader/plugin_scope.h"

#include <stdexcept>
#include <utility>

#include "crash/crash_report.h"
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
    ScopedCVar(std::shared_ptr<ConsoleVariable> variable, PluginScope* owner)
        : variable(std::move(variable)), owner(owner) {}

    bool boolValue() const override { return live()->boolValue(); }
    float floatValue() const override { return live()->floatValue(); }
    LinearColor colorValue() const override { return live()->colorValue(); }
    std::string stringValue() const override { return live()->text(); }
    void setValue(int value) override { write(value); }
    void setValue(float value) override { write(value); }
    void setValue(LinearColor value) override { write(value); }
    void setValue(const std::string& value) override {
        ConsoleVariable* target = live();
        owner->host.cvars.notePluginWrite(PluginWrite{owner->name, target->name(), value});
        if (const auto expected = target->assign(value)) {
            owner->errorLine(fmt::format("setValue '{}' on {} refused: expected {}; value kept at {}",
                                         echoed(value, 80), target->name(), *expected, echoed(target->text(), 80)));
        }
    }
    void bindTo(std::shared_ptr<bool> cell) override { bind(std::move(cell)); }
    void bindTo(std::shared_ptr<float> cell) override { bind(std::move(cell)); }
    void addOnValueChanged(std::function<void(std::string, pluginsdk::runtime::CVar*)> callback) override {
        ConsoleVariable* target = live();
        if (owner->refusedLate("addOnValueChanged")) return;
        const std::string what = "value-changed callback of " + target->name();
        target->listen([this, what, callback = std::move(callback)](
                           const std::string& oldValue) { owner->guard(what, [&] { callback(oldValue, this); }); },
                       owner,
                       [scope = owner, variable = target->name()] {
                           scope->errorLine(
                               fmt::format("value-changed callbacks of {} stopped {} levels deep: "
                                           "callbacks that keep changing the variable they hear from",
                                           variable, ConsoleVariable::listenerDepth));
                       });
    }

    const std::shared_ptr<ConsoleVariable>& target() const { return variable; }
    // The plugin's cells leave the variable, also one out of the registry's reach (registered by a
    // plugin unloaded before this one), where the registry's release cannot see them.
    void unbindOwner() {
        if (variable) variable->unbind(owner);
    }
    // A retired scope keeps the handle, not the variable.
    void forget() { variable.reset(); }

private:
    ConsoleVariable* live() const {
        owner->requireUsable("CVarWrapper");
        if (!variable) {
            throw std::logic_error(
                fmt::format("CVarWrapper of plugin {} used after the plugin was unloaded", owner->name));
        }
        return variable.get();
    }
    template <typename T>
    void write(T value) {
        ConsoleVariable* target = live();
        owner->host.cvars.notePluginWrite(PluginWrite{owner->name, target->name(), value});
        target->set(value);
    }
    // A cell bound once the plugin is being unloaded would be kept past its module's code.
    template <typename T>
    void bind(std::shared_ptr<T> cell) {
        ConsoleVariable* target = live();
        if (owner->refusedLate("bindTo")) return;
        target->bind(std::move(cell), owner);
    }

    std::shared_ptr<ConsoleVariable> variable;
    PluginScope* owner;
};

// The host's camera as this plugin holds it: it answers only on the host's thread and while the plugin is loaded.
class PluginScope::ScopedCamera final : public pluginsdk::runtime::Camera {
public:
    explicit ScopedCamera(const PluginScope& owner) : owner(owner) {}
    Vector location() const override { return live().location(); }
    Rotator rotation() const override { return live().rotation(); }
    float fov() const override { return live().fov(); }

private:
    const SceneCamera& live() const {
        owner.requireUsable("CameraWrapper");
        return owner.host.world.camera();
    }
    const PluginScope& owner;
};

PluginScope::PluginScope(std::string pluginName, HostServices services, std::size_t slot)
    : name(std::move(pluginName)),
      slot(slot),
      who("plugin " + name),
      host(services),
      scopedCamera(std::make_unique<ScopedCamera>(*this)) {}

PluginScope::~PluginScope() {
    // A retired scope may outlive the host it was part of: it touches none of it.
    if (stage != Stage::Retired) release();
}

void PluginScope::release() {
    host.drawables.releaseOwner(this);
    host.hooks.releaseOwner(this);
    host.tasks.releaseOwner(this);
    host.notifiers.releaseOwner(this);
    host.cvars.releaseOwner(this);
    for (auto& [variableName, handle] : handles) handle->unbindOwner();
    for (auto& handle : replaced) handle->unbindOwner();
    forgetResolved();
}

void PluginScope::forgetResolved() {
    resolved.clear();
    lastResolved = nullptr;
}

void PluginScope::forgetVariables() {
    release();
    for (auto& [variableName, handle] : handles) handle->forget();
    for (auto& handle : replaced) handle->forget();
}

void PluginScope::retire() { stage = Stage::Retired; }

void PluginScope::refuseUse(const char* handle) const {
    // The thread is asked first: another thread must not read even the stage.
    if (threadMark() != hostThread) {
        throw std::logic_error(fmt::format("{} of plugin {} used off the host's thread", handle, name));
    }
    throw std::logic_error(fmt::format("{} of plugin {} used after the plugin was unloaded", handle, name));
}

void PluginScope::errorLine(std::string_view text, std::string_view repeatKey) const {
    const std::string who = echoedName(name);
    const std::string key = repeatKey.empty() ? std::string() : fmt::format("plugin {}: {}", who, repeatKey);
    host.console.error(fmt::format("plugin {}: {}", who, text), key);
}

void PluginScope::warningLine(std::string_view text) const {
    host.console.warning(fmt::format("plugin {}: {}", echoedName(name), text));
}

bool PluginScope::refusedLate(std::string_view call) {
    if (stage == Stage::Live) return false;
    errorLine(fmt::format("{} refused: the plugin is being unloaded", call));
    return true;
}

void PluginScope::reportEscape(const PluginFault& fault) noexcept {
    try {
        if (fault.what.empty()) {
            errorLine(fault.text());
            return;
        }
        const auto moment = notedFrame();
        const std::string at = moment ? fmt::format(" at frame {} (t {:.3f})", moment->frame, moment->t) : "";
        // A drawable that throws every frame is one error, shown with the frame it first threw at.
        errorLine(echoed(fmt::format("{} threw{}: {}", fault.what, at, fault.reason), 1000),
                  echoed(fmt::format("{} threw: {}", fault.what, fault.reason), 1000));
    } catch (...) {
        // Nothing more can be said when even the error line cannot be written.
    }
}

pluginsdk::runtime::CVar* PluginScope::handleFor(const std::shared_ptr<ConsoleVariable>& variable) {
    const auto found = handles.find(variable->name());
    if (found != handles.end() && found->second->target() == variable) return found->second.get();
    auto handle = std::make_unique<ScopedCVar>(variable, this);
    ScopedCVar* result = handle.get();
    // A handle the plugin was given stays where it is: the plugin may still hold it.
    if (found != handles.end()) replaced.push_back(std::move(found->second));
    handles.insert_or_assign(variable->name(), std::move(handle));
    return result;
}

pluginsdk::runtime::CVar* PluginScope::registerCvar(const pluginsdk::runtime::CVarDefinition& definition) {
    requireUsable("CVarManagerWrapper");
    if (const auto problem = variableNameProblem(definition.name)) {
        errorLine(fmt::format("registerCvar '{}' refused: {}", echoed(definition.name, 80), *problem));
        return nullptr;
    }
    if (host.notifiers.find(definition.name) != nullptr || host.notifiers.isReserved(definition.name)) {
        errorLine(fmt::format("registerCvar '{}' refused: a console command has that name", definition.name));
        return nullptr;
    }
    if (const auto existing = host.cvars.find(definition.name)) {
        const std::string had = definitionText(existing->definition());
        if (const std::string asked = definitionText(definition); asked != had) {
            errorLine(
                fmt::format("registers {} again with {}, but it has {}; the first holds", definition.name, asked, had));
        }
        return handleFor(existing);
    }
    if (refusedLate("registerCvar")) return nullptr;
    return handleFor(host.cvars.registerVariable(definition, this));
}

pluginsdk::runtime::CVar* PluginScope::findCvar(const std::string& cvarName) {
    requireUsable("CVarManagerWrapper");
    if (resolvedGeneration != host.cvars.generation()) {
        forgetResolved();
        resolvedGeneration = host.cvars.generation();
    }
    if (lastResolved != nullptr && lastResolved->first == cvarName) return lastResolved->second;
    auto known = resolved.find(cvarName);
    if (known == resolved.end()) {
        const auto variable = host.cvars.find(cvarName);
        known = resolved.emplace(cvarName, variable ? handleFor(variable) : nullptr).first;
    }
    lastResolved = &*known;
    return lastResolved->second;
}

namespace {

// A plugin's text as console lines: each line of it a line of its own ("\r\n" and "\n" end a line;
// a break at the very end adds none), so the console log stays a line a console line.
template <typename Write>
void eachLine(std::string_view text, Write write) {
    do {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        write(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    } while (!text.empty());
}

}  // namespace

void PluginScope::log(std::string text) {
    requireUsable("CVarManagerWrapper");
    // The usual text, one line with no break in it, is the console's line as it is.
    if (text.find('\n') == std::string::npos && !text.ends_with('\r')) {
        host.console.log(std::move(text));
        return;
    }
    eachLine(text, [&](std::string_view line) { host.console.log(std::string(line)); });
}

void PluginScope::logError(std::string text) {
    requireUsable("CVarManagerWrapper");
    eachLine(text, [&](std::string_view line) { errorLine(line); });
}

void PluginScope::logWarning(std::string text) {
    requireUsable("CVarManagerWrapper");
    eachLine(text, [&](std::string_view line) { warningLine(line); });
}

void PluginScope::registerNotifier(const std::string& notifierName,
                                   std::function<void(std::vector<std::string>)> callback,
                                   const std::string& description, unsigned char /*permissions*/) {
    requireUsable("CVarManagerWrapper");
    if (refusedLate("registerNotifier")) return;
    const auto refuse = [&](std::string_view why) {
        errorLine(fmt::format("registerNotifier '{}' refused: {}", echoed(notifierName, 80), why));
    };
    if (const auto problem = variableNameProblem(notifierName)) return refuse(*problem);
    if (host.notifiers.isReserved(notifierName)) return refuse("the host has a command of that name");
    if (host.cvars.find(notifierName)) return refuse("a console variable has that name");
    if (const Notifier* taken = host.notifiers.find(notifierName)) {
        return refuse(fmt::format("plugin {} has a command of that name", echoedName(taken->plugin)));
    }
    const std::string what = "notifier " + notifierName;
    host.notifiers.add(notifierName,
                       Notifier{[this, what, callback = std::move(callback)](std::vector<std::string> arguments) {
                                    guard(what, [&] { callback(std::move(arguments)); });
                                },
                                description, name, this});
}

void PluginScope::executeCommand(const std::string& command, bool log) {
    requireUsable("CVarManagerWrapper");
    host.commands.push(QueuedCommand{command, log});
}

void PluginScope::registerDrawable(pluginsdk::runtime::DrawableCallback callback) {
    requireUsable("GameWrapper");
    if (refusedLate("RegisterDrawable")) return;
    host.drawables.add(
        [this, callback = std::move(callback)](CanvasWrapper canvas) { guard("drawable", [&] { callback(canvas); }); },
        this, name, slot);
}

void PluginScope::noteHookedName(const std::string& functionName) {
    if (host.hooks.isFired(functionName)) return;
    warningLine(fmt::format("hooks '{}', which this host never fires (simhost hooks lists those it does)",
                            echoed(functionName)));
}

void PluginScope::hookEvent(const std::string& functionName, pluginsdk::runtime::EventCallback callback) {
    requireUsable("GameWrapper");
    if (refusedLate("HookEvent")) return;
    noteHookedName(functionName);
    // The call's name made once, not at every firing: a hook may fire a million times a run.
    host.hooks.add(
        functionName,
        [this, what = "hook " + functionName, callback = std::move(callback)](std::string eventName) {
            guard(what, [&] { callback(std::move(eventName)); });
        },
        this);
}

void PluginScope::hookEventWithCaller(const std::string& functionName,
                                      pluginsdk::runtime::CallerEventCallback callback) {
    requireUsable("GameWrapper");
    if (refusedLate("HookEventWithCaller")) return;
    noteHookedName(functionName);
    host.hooks.addWithCaller(
        functionName,
        [this, what = "hook " + functionName, callback = std::move(callback)](pluginsdk::runtime::Actor* caller,
                                                                              void* params, std::string eventName) {
            guard(what, [&] { callback(caller, params, std::move(eventName)); });
        },
        this);
}

pluginsdk::runtime::Server* PluginScope::currentGameState() {
    requireUsable("GameWrapper");
    return host.world.gameStatePresent() ? &host.world.match() : nullptr;
}

pluginsdk::runtime::Camera* PluginScope::camera() {
    requireUsable("GameWrapper");
    return scopedCamera.get();
}

pluginsdk::runtime::Actor* PluginScope::localCar() {
    requireUsable("GameWrapper");
    return host.world.gameStatePresent() ? host.world.localCar() : nullptr;
}

void PluginScope::setTimeout(std::function<void()> callback, float seconds) {
    requireUsable("GameWrapper");
    if (refusedLate("SetTimeout")) return;
    // NaN fails every comparison, so it is tested the way round that turns it into no delay. The due
    // time is in float on the time played, without the clock's start: 0.3 s after 0 is due at a
    // frame at 0.3, and a clock that starts at 1e7 (where a float's step is 1 s) costs no precision.
    const float delay = seconds > 0.0F ? seconds : 0.0F;
    queueTask(
        "SetTimeout", [this, callback = std::move(callback)] { guard("timeout", callback); },
        static_cast<float>(host.world.match().time()) + delay);
}

void PluginScope::execute(std::function<void()> callback) {
    requireUsable("GameWrapper");
    if (refusedLate("Execute")) return;
    queueTask(
        "Execute", [this, callback = std::move(callback)] { guard("Execute callback", callback); }, std::nullopt);
}

void PluginScope::queueTask(std::string_view call, std::function<void()> task, std::optional<double> due) noexcept {
    try {
        if (host.tasks.add(std::move(task), due, this)) {
            if (host.tasks.pendingOf(this) < pendingTaskLimit / 2) tasksRefused = false;
            return;
        }
        // Said once until the plugin's waiting callbacks have run down to half the bound, not once for
        // each of thousands.
        if (std::exchange(tasksRefused, true)) return;
        errorLine(fmt::format("{} refused: {} timeouts and Execute callbacks already waiting", call, pendingTaskLimit));
    } catch (...) {
        // The host's own memory ran out, not the plugin's call: nothing of it reaches the plugin.
        try {
            host.console.error(fmt::format("host: out of memory keeping plugin {}'s {} callback; it will not run",
                                           echoedName(name), call));
        } catch (...) {
        }
    }
}

void PluginScope::unhookEvent(const std::string& functionName) {
    requireUsable("GameWrapper");
    host.hooks.unhook(this, functionName);
}

void PluginScope::unregisterDrawables() {
    requireUsable("GameWrapper");
    host.drawables.unregister(this);
}

}  // namespace simhost
