// The testing API's match: a host, the scenario's player and a canvas, stepped a frame at a time
// as `simhost run` steps them, with everything a test reads recorded as it happens.
#include <cmath>

#include <fmt/format.h>

#include "console/command_line.h"
#include "crash/crash_report.h"
#include "input/bounded_read.h"
#include "input/input_error.h"
#include "pluginsdk/testing.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"
#include "testing/draw_view.h"
#include "testing/live_match.h"

namespace pluginsdk::testing {

namespace {

// Log, and any value the switch does not list, maps to Log.
LineKind kindOf(simhost::LineKind kind) {
    switch (kind) {
        case simhost::LineKind::Error:
            return LineKind::Error;
        case simhost::LineKind::Warning:
            return LineKind::Warning;
        case simhost::LineKind::Log:
            break;
    }
    return LineKind::Log;
}

// An empty name is returned when the caller is null or is not a car.
std::string nameOf(pluginsdk::runtime::Actor* actor) {
    pluginsdk::runtime::Car* car = actor != nullptr ? actor->asCar() : nullptr;
    return car != nullptr ? car->ownerName() : std::string();
}

CarView viewOf(const simhost::Car& car) {
    return CarView{car.name(),     car.teamNumber(),  car.location(), car.velocity(),
                   car.rotation(), car.boostAmount(), car.onGround(), car.input()};
}

template <typename T>
std::vector<T> since(const std::vector<T>& all, std::size_t from) {
    // A mark at or past the end gives an empty list instead of an invalid range.
    return from >= all.size() ? std::vector<T>{}
                              : std::vector<T>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

}  // namespace

// Members are built in the header's declaration order, so scenario is already moved in when
// player, canvas and expectations read it.
Match::State::State(simhost::Scenario parsed)
    : scenario(std::move(parsed)), player(host, scenario), canvas(scenario.screen), expectations(host, scenario) {
    // A crash in a plugin leaves its line, as in any session.
    simhost::reportPluginCrashes();
    host.console().addSink([this](simhost::LineKind kind, const std::string& line) {
        lines.push_back({kindOf(kind), line});
    });
    host.addFiredObserver([this](std::string_view function, pluginsdk::runtime::Actor* caller) {
        // A hook's frame is frames.size(), the index of the frame being played or the next one.
        // The last field is true when it fired outside playFrame, e.g. during a load or a console
        // command.
        fired.push_back({std::string(function), nameOf(caller), frames.size(), !framing});
    });
}

bool Match::State::playFrame() {
    const std::size_t k = frames.size();
    if (k >= scenario.frameCount()) return false;
    // The cvars are applied once, on the first frame; settle runs after them, as after every
    // change this file makes to the host.
    if (!cvarsApplied) {
        player.applyCvars();
        host.settle();
        cvarsApplied = true;
    }
    // framing is true only around the host's frame, so hooks fired by the expectation check or by
    // the bookkeeping below do not count as in-frame.
    framing = true;
    simhost::playFrame(player, k, canvas);
    framing = false;
    std::vector<Draw> drawn;
    drawn.reserve(canvas.calls().size());
    for (const simhost::DrawCall& call : canvas.calls()) drawn.push_back(drawOf(call));
    // Failures from every frame accumulate in play order and are never cleared.
    for (std::string& failed : expectations.check(k, scenario.frameTime(k), canvas.calls())) {
        failedExpects.push_back(std::move(failed));
    }
    // Frames are played from 0 in order, so k is also this entry's position in the deque.
    frames.emplace_back(k, scenario.frameTime(k), std::move(drawn));
    return true;
}

std::size_t Match::State::framesBy(double seconds) const {
    // A billionth of a frame's time over: k / fps as a test's sum of frame times may fall just short of it.
    const double frame = std::floor(seconds * scenario.fps + 1e-9);
    // A negative time or NaN gives 0; the negated >= is also true for NaN.
    if (!(frame >= 0.0)) return 0;
    return frame >= static_cast<double>(scenario.frameCount()) ? scenario.frameCount()
                                                               : static_cast<std::size_t>(frame) + 1;
}

simhost::LoadedPlugin* Match::State::plugin(std::string_view name) const {
    for (const auto& loaded : host.plugins()) {
        // The first plugin with the class name wins; a later one with the same name is not
        // reached.
        if (loaded->record().className == name) return loaded.get();
    }
    return nullptr;
}

Match Match::fromText(const std::string& text, const std::filesystem::path& source) {
    try {
        // Parse errors become ScenarioRefused, so a test sees one exception type for a scenario it
        // cannot use.
        return Match(std::make_unique<State>(simhost::parseScenario(text, source)));
    } catch (const simhost::ScenarioError& error) {
        throw ScenarioRefused(error.what());
    }
}

Match Match::fromFile(const std::filesystem::path& scenario) {
    try {
        // Read failures become ScenarioRefused too; parse failures come through fromText already
        // converted.
        return fromText(simhost::readBoundedFile(scenario), scenario);
    } catch (const simhost::InputError& error) {
        throw ScenarioRefused(error.what());
    }
}

Match Match::fromJson(std::string_view json, const std::filesystem::path& folder) {
    // The placeholder name under folder is the source passed to parseScenario.
    return fromText(std::string(json), folder / "(scenario JSON)");
}

Match::Match(std::unique_ptr<State> made) : state(std::move(made)) {}
Match::Match(Match&&) noexcept = default;
Match& Match::operator=(Match&&) noexcept = default;
Match::~Match() {
    // A moved-from Match has no state, so only the Match that owns it unloads the plugins, before
    // State is destroyed.
    if (state) state->host.unloadAll();
}

PluginLoad Match::load(const std::filesystem::path& module) {
    PluginLoad result;
    try {
        result.name = state->host.loadPlugin(module).record().className;
        result.loaded = true;
    } catch (const simhost::PluginLoadError& refused) {
        result.error = refused.what();
        // A refused load returns without settling, with loaded false and an empty name.
        return result;
    }
    state->host.settle();
    return result;
}

// Loads stop at the first refusal and return it. Otherwise the last load is returned; with no
// plugins, a default PluginLoad is returned.
PluginLoad Match::loadScenarioPlugins() {
    PluginLoad last;
    for (const std::filesystem::path& module : state->scenario.plugins) {
        last = load(module);
        if (!last) break;
    }
    return last;
}

bool Match::unload(std::string_view plugin) {
    const simhost::LoadedPlugin* loaded = state->plugin(plugin);
    if (loaded == nullptr) return false;
    state->host.unloadPlugin(*loaded);
    state->host.settle();
    return true;
}

PluginLoad Match::reload(std::string_view plugin) {
    const simhost::LoadedPlugin* loaded = state->plugin(plugin);
    // A name that is not loaded is reported without touching the host.
    if (loaded == nullptr) return PluginLoad{false, {}, fmt::format("no plugin named {} is loaded", plugin)};
    PluginLoad result;
    try {
        result = PluginLoad{true, state->host.reloadPlugin(*loaded).record().className, {}};
    } catch (const simhost::PluginLoadError& refused) {
        result = PluginLoad{false, {}, refused.what()};
    }
    // settle runs whether the reload succeeded or was refused.
    state->host.settle();
    return result;
}

std::vector<std::string> Match::plugins() const {
    std::vector<std::string> names;
    for (const auto& loaded : state->host.plugins()) names.emplace_back(loaded->record().className);
    return names;
}

// Returns false as soon as the duration runs out; the frames already played stay played.
bool Match::advanceFrames(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!state->playFrame()) return false;
    }
    return true;
}

bool Match::advanceTo(double seconds) {
    // framesBy caps `until` at the frame count, so the loop ends even when playFrame has nothing
    // left.
    const std::size_t until = state->framesBy(seconds);
    while (state->frames.size() < until) state->playFrame();
    // Short of it only when the duration ended first.
    return state->scenario.frameTime(state->frames.size()) > seconds + 1e-9 / state->scenario.fps;
}

bool Match::advanceUntil(const std::function<bool(const Match&)>& condition, double limitSeconds) {
    // The limit is counted from the last played frame's time. The condition is checked only after
    // each new frame, so one already true still costs a frame. The result is false when the limit
    // or the duration is reached first.
    const std::size_t until = state->framesBy(time() + limitSeconds);
    while (state->frames.size() < until) {
        state->playFrame();
        if (condition(*this)) return true;
    }
    return false;
}

std::size_t Match::framesPlayed() const { return state->frames.size(); }

// The time of the last played frame, or 0 before the first.
double Match::time() const { return state->frames.empty() ? 0.0 : state->frames.back().t(); }

bool Match::console(std::string_view line) {
    const bool done = state->host.executeCommand(line);
    state->host.settle();
    return done;
}

bool Match::setCvar(std::string_view name, std::string_view value) {
    // The value passes through commandWord, is joined to the name with a space, and runs as one
    // console line.
    return console(std::string(name) + " " + simhost::commandWord(value));
}

std::optional<std::string> Match::cvar(std::string_view name) const {
    const auto variable = state->host.cvars().find(std::string(name));
    if (!variable) return std::nullopt;
    return variable->text();
}

void Match::fire(std::string_view event) {
    simhost::ScenarioEvent parsed;
    try {
        parsed = simhost::parseEvent(std::string(event), state->scenario, "(fired event)");
    } catch (const simhost::ScenarioError& error) {
        throw ScenarioRefused(error.what());
    }
    // Expect events are refused, because checks in a test belong to its assertions.
    if (parsed.type == simhost::EventType::Expect) {
        throw ScenarioRefused(
            "(fired event): $.type: expected an event that acts; a test checks with its own assertions, not expect");
    }
    state->player.fire(parsed);
    state->host.settle();
}

// A write is the scenario's own ball or car event, fired now.
bool Match::writeBall(const StateWrite& write) {
    // Without a ball nothing is fired and false is returned.
    if (state->host.world().ball() == nullptr) return false;
    simhost::ScenarioEvent event;
    event.type = simhost::EventType::BallState;
    event.location = write.location;
    event.velocity = write.velocity;
    event.spin = write.angularVelocity;
    state->player.fire(event);
    return true;
}

bool Match::writeCar(std::string_view name, const StateWrite& write) {
    if (state->host.world().findCar(std::string(name)) == nullptr) return false;
    simhost::ScenarioEvent event;
    event.type = simhost::EventType::CarState;
    event.car = std::string(name);
    event.location = write.location;
    event.velocity = write.velocity;
    event.rotation = write.rotation;
    event.boost = write.boost;
    state->player.fire(event);
    return true;
}

bool Match::setInput(std::string_view name, const ControllerInput& input) {
    simhost::Car* car = state->host.world().findCar(std::string(name));
    // Input is set only on a car that exists and is controlled.
    if (car == nullptr || !car->controlled()) return false;
    car->setInput(input);
    return true;
}

std::optional<BallView> Match::ball() const {
    const simhost::World& world = state->host.world();
    const simhost::Ball* ball = world.ball();
    if (ball == nullptr) return std::nullopt;
    const simhost::Car* toucher = world.lastToucher();
    return BallView{ball->location(), ball->velocity(), ball->angularVelocity(),
                    toucher != nullptr ? toucher->name() : std::string()};
}

std::optional<CarView> Match::car(std::string_view name) const {
    for (const auto& car : state->host.world().cars()) {
        if (car->name() == name) return viewOf(*car);
    }
    return std::nullopt;
}

std::vector<CarView> Match::cars() const {
    std::vector<CarView> views;
    for (const auto& car : state->host.world().cars()) views.push_back(viewOf(*car));
    return views;
}

std::vector<PadView> Match::pads() const {
    std::vector<PadView> views;
    for (const simhost::Pad& pad : state->host.world().pads())
        views.push_back(PadView{pad.location(), pad.available()});
    return views;
}

Score Match::score() const {
    const simhost::Match& match = state->host.world().match();
    return Score{match.teamScore(0), match.teamScore(1)};
}

float Match::clock() const { return state->host.world().match().secondsElapsed(); }

bool Match::inCountdown() const { return state->host.world().inCountdown(); }

Vector2F Match::project(Vector world) const {
    // Before any frame the world's camera is used; after, the pose the canvas holds from the last
    // frame, so points line up with what was last drawn.
    const simhost::CameraPose& pose = state->frames.empty() ? state->host.world().camera().pose : state->canvas.pose();
    return simhost::Projector(pose, state->scenario.screen)(world);
}

// none is the empty Draws shown before the first frame; the deque keeps the returned reference
// valid as frames are added.
const Draws& Match::draws() const { return state->frames.empty() ? state->none : state->frames.back(); }

Draws Match::drawsOf(std::size_t frame) const {
    // A frame not yet played gives empty Draws carrying that frame's time.
    return frame < state->frames.size() ? state->frames[frame] : Draws(frame, state->scenario.frameTime(frame), {});
}

// A mark holds the current counts, so the *Since readers return only what was recorded after it.
Mark Match::mark() const { return Mark{state->lines.size(), state->fired.size()}; }

std::vector<ConsoleLine> Match::consoleSince(Mark mark) const { return since(state->lines, mark.consoleLines); }

std::vector<FiredHook> Match::hooksSince(Mark mark) const { return since(state->fired, mark.hooks); }

std::vector<std::string> Match::errorsSince(Mark mark) const {
    std::vector<std::string> errors;
    for (const ConsoleLine& line : consoleSince(mark)) {
        if (line.kind == LineKind::Error) errors.push_back(line.text);
    }
    return errors;
}

std::vector<std::string> Match::expectFailures() const { return state->failedExpects; }

std::size_t Match::expectsUnchecked() const { return state->expectations.uncheckedCount(); }

std::string Match::savedConfig() const { return state->host.config().text(); }

// The last frame's draws, followed by the ball, each car and the score with the game clock.
std::string Match::describe() const {
    std::string text = draws().describe();
    if (const auto now = ball()) {
        text += fmt::format("\nball at ({:g}, {:g}, {:g})", now->location.X, now->location.Y, now->location.Z);
    }
    for (const CarView& each : cars()) {
        text += fmt::format("\ncar \"{}\" at ({:g}, {:g}, {:g}), boost {:g}", each.name, each.location.X,
                            each.location.Y, each.location.Z, each.boost);
    }
    const Score now = score();
    return text + fmt::format("\nscore [{}, {}], game clock {:g} s", now.blue, now.orange, clock());
}

}  // namespace pluginsdk::testing
