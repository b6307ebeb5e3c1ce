// What one plugin sees of the host: its console and variables, its game. Every
// registration is recorded against the scope so that release() drops exactly
// this plugin's callbacks and bindings, and every callback is wrapped so that
// an exception escaping the plugin becomes one error line instead of a crash.
//
// A scope outlives its plugin. Once the plugin is being unloaded it takes no
// new registrations (they would outlive the module's code); once the module is
// closed it is retired and kept as a tombstone, so that a manager or variable
// handle a plugin's thread still holds fails with std::logic_error instead of
// reaching freed host state. Calls from any thread but the host's fail the same
// way, always, before anything of the host is read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "crash/plugin_call.h"
#include "loader/host_services.h"
#include "pluginsdk/runtime.h"

namespace simhost {

class PluginScope final : public pluginsdk::runtime::CVarManager, public pluginsdk::runtime::Game {
public:
    // `slot` orders this plugin's drawables among every plugin's: its place in the load order.
    PluginScope(std::string pluginName, HostServices services, std::size_t slot);
    PluginScope(const PluginScope&) = delete;
    PluginScope& operator=(const PluginScope&) = delete;
    ~PluginScope();

    // Runs a call into the plugin; an escaping exception is logged and false returned.
    template <typename Call>
    bool guard(std::string_view what, Call&& call) noexcept {
        const std::optional<PluginFault> escaped = callPlugin(who, what, std::forward<Call>(call));
        if (escaped) reportEscape(*escaped);
        return !escaped;
    }

    // From the plugin's onUnload on: registrations are refused with an error line, never an
    // exception (a destructor that throws would end the process).
    void beginRelease() { stage = Stage::Releasing; }
    // Drops the plugin's drawables, hooks, bindings and variables.
    void release();
    // Drops the variables the plugin's handles hold, the last thing before the module closes (a
    // variable may hold cells of the plugin's); later reads through those handles throw.
    void forgetVariables();
    // The module is closed: every later call through this scope's handles throws.
    void retire();

    const std::string& pluginName() const { return name; }

    pluginsdk::runtime::CVar* registerCvar(const pluginsdk::runtime::CVarDefinition& definition) override;
    pluginsdk::runtime::CVar* findCvar(const std::string& cvarName) override;
    void log(std::string text) override;
    void logError(std::string text) override;
    void logWarning(std::string text) override;
    void registerNotifier(const std::string& notifierName, std::function<void(std::vector<std::string>)> callback,
                          const std::string& description, unsigned char permissions) override;
    void executeCommand(const std::string& command, bool log) override;

    void registerDrawable(pluginsdk::runtime::DrawableCallback callback) override;
    void hookEvent(const std::string& functionName, pluginsdk::runtime::EventCallback callback) override;
    void hookEventWithCaller(const std::string& functionName,
                             pluginsdk::runtime::CallerEventCallback callback) override;
    pluginsdk::runtime::Server* currentGameState() override;
    pluginsdk::runtime::Camera* camera() override;
    pluginsdk::runtime::Actor* localCar() override;
    void setTimeout(std::function<void()> callback, float seconds) override;
    void execute(std::function<void()> callback) override;
    void unhookEvent(const std::string& functionName) override;
    void unregisterDrawables() override;

private:
    class ScopedCVar;
    class ScopedCamera;
    enum class Stage { Live, Releasing, Retired };

    // Throws std::logic_error naming `handle` off the host's thread or once retired.
    // Throws std::logic_error naming `handle` off the host's thread or once retired. Every call a
    // plugin makes asks it first: the usual answer costs no call.
    void requireUsable(const char* handle) const {
        if (threadMark() != hostThread || stage == Stage::Retired) refuseUse(handle);
    }
    [[noreturn]] void refuseUse(const char* handle) const;
    // True, with an error line naming the call, once the plugin is being unloaded.
    bool refusedLate(std::string_view call);
    // A console line of this plugin's: "plugin NAME: TEXT", the name escaped.
    // `repeatKey`: the text as its repeats share it, when it names what changes between them.
    void errorLine(std::string_view text, std::string_view repeatKey = {}) const;
    void warningLine(std::string_view text) const;
    // A timeout or Execute callback kept for later, unless the plugin has too many waiting.
    void queueTask(std::string_view call, std::function<void()> task, std::optional<double> due) noexcept;
    // One error line; in a frame, "WHAT threw at frame K (t T): REASON".
    void reportEscape(const PluginFault& fault) noexcept;
    void noteHookedName(const std::string& functionName);
    pluginsdk::runtime::CVar* handleFor(const std::shared_ptr<ConsoleVariable>& variable);

    void forgetResolved();

    std::string name;
    std::size_t slot;
    std::string who;  // "plugin NAME", as the call record names it
    HostServices host;
    // An address of the calling thread's own, read without the call into the C library that
    // std::this_thread::get_id() makes: every thread that asks gets another.
    static const void* threadMark() {
        thread_local const char mark = 0;
        return &mark;
    }
    const void* const hostThread = threadMark();
    Stage stage = Stage::Live;
    bool tasksRefused = false;  // the refusal of queueTask was said and holds
    std::unique_ptr<ScopedCamera> scopedCamera;
    // One handle per variable, so plugins can hold the pointers they are given.
    std::map<std::string, std::unique_ptr<ScopedCVar>, std::less<>> handles;
    std::vector<std::unique_ptr<ScopedCVar>> replaced;  // handles of variables since registered anew
    // Plugins look variables up by name every frame; names resolved while the
    // registry is unchanged are answered from here.
    std::map<std::string, pluginsdk::runtime::CVar*, std::less<>> resolved;
    std::uint64_t resolvedGeneration = 0;
    // The last of them, as a plugin asking for one variable per drawn item asks again.
    const std::pair<const std::string, pluginsdk::runtime::CVar*>* lastResolved = nullptr;
};

}  // namespace simhost
