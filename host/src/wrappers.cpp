// The wrapper handles of the pluginsdk library: thin forwarding to the host
// runtime, with the one check every handle makes before use.
#include <limits>
#include <stdexcept>
#include <utility>

#include "pluginsdk/call_scope.h"
#include "pluginsdk/runtime.h"
#include "pluginsdk/wrappers/actor.h"
#include "pluginsdk/wrappers/camera.h"
#include "pluginsdk/wrappers/canvas.h"
#include "pluginsdk/wrappers/cvar.h"
#include "pluginsdk/wrappers/game.h"

namespace {

// Returns the pointer unchanged when it is not null, else throws std::logic_error "<handle> used
// while empty". Handles that stay valid as long as the plugin (camera, variables, console manager,
// game) pass through this test alone, with no thread or epoch check.
template <typename T>
T* require(T* target, const char* handle) {
    if (target == nullptr) {
        throw std::logic_error(std::string(handle) + " used while empty");
    }
    return target;
}

// callDepth counts the CallScopes now open; callEpoch rises by one each time the outermost one
// ends. Each per-call handle stamps callEpoch when made, so a handle made at epoch 4 during a hook
// tests false once the hook's scope closes and the epoch reaches 5.
int callDepth = 0;
std::uint64_t callEpoch = 0;

// The thread is asked first: the call epoch is the host thread's to change.
[[noreturn]] void refuseLive(const void* target, const char* handle, std::thread::id maker) {
    // Refusals are told apart in order: an empty handle first, then a wrong thread, and only then
    // a finished call.
    require(target, handle);
    if (std::this_thread::get_id() != maker) throw std::logic_error(std::string(handle) + " used off its thread");
    // Reached only with a non-null target on the maker's thread, so the stamped epoch must differ
    // from the current one.
    throw std::logic_error(std::string(handle) + " used after its call");
}

// The epoch is read here, not through the exported pluginCallEpoch(), which every handle would
// otherwise call out to; the refusals are made apart, so that a handle in use costs no more than
// its three tests.
template <typename T>
T* requireLive(T* target, const char* handle, std::uint64_t epoch, std::thread::id maker) {
    // All three tests in one condition; any failure goes to refuseLive, which throws and never
    // returns, and works out which message applies.
    if (target == nullptr || std::this_thread::get_id() != maker || epoch != callEpoch)
        refuseLive(target, handle, maker);
    return target;
}

}  // namespace

namespace pluginsdk {

// Nested scopes (a plugin callback calling into the host, which calls a plugin again) only deepen
// the count, so handles stay valid until the outermost call returns.
void CallScope::begin() { ++callDepth; }
void CallScope::end() {
    // Only the step from 1 to 0 moves the epoch; an end with no matching begin leaves both the
    // depth at 0 and the epoch as they are.
    if (callDepth > 0 && --callDepth == 0) ++callEpoch;
}

// Hands out the single static scope to the first caller; std::exchange marks it claimed, so every
// later call gets nullptr.
CallScope* claimCallScope() {
    static CallScope scope;
    static bool claimed = false;
    return std::exchange(claimed, true) ? nullptr : &scope;
}
// The same counter the handles compare against, for callers outside this file.
std::uint64_t pluginCallEpoch() { return callEpoch; }

}  // namespace pluginsdk

// The public constructor labels the handle "ActorWrapper" in its error messages; subclasses pass
// their own class name through the protected constructor.
ActorWrapper::ActorWrapper(pluginsdk::runtime::Actor* actor) : ActorWrapper(actor, "ActorWrapper") {}
// The epoch and thread are taken at construction, so a handle is bound to the call and thread it
// was made in, not to the actor's lifetime.
ActorWrapper::ActorWrapper(pluginsdk::runtime::Actor* actor, const char* kind)
    : actor(actor), kind(kind), epoch(callEpoch), maker(std::this_thread::get_id()) {}
// The same three tests as requireLive, answered without throwing.
ActorWrapper::operator bool() const {
    return actor != nullptr && std::this_thread::get_id() == maker && epoch == callEpoch;
}
pluginsdk::runtime::Actor* ActorWrapper::live() const { return requireLive(actor, kind, epoch, maker); }
Vector ActorWrapper::GetLocation() const { return live()->location(); }
Vector ActorWrapper::GetVelocity() const { return live()->velocity(); }
Rotator ActorWrapper::GetRotation() const { return live()->rotation(); }

CarWrapper::CarWrapper(pluginsdk::runtime::Actor* car) : ActorWrapper(car, "CarWrapper") {}
// Reads and writes reach the car through the same checks.
pluginsdk::runtime::Car& CarWrapper::car() const {
    // live() refuses an empty, stale or foreign-thread handle first; a live actor that asCar does
    // not recognise as a car is refused next.
    pluginsdk::runtime::Car* car = live()->asCar();
    if (car == nullptr) throw std::logic_error("CarWrapper holds something that is not a car");
    return *car;
}
float CarWrapper::GetBoostAmount() const { return car().boostAmount(); }
int CarWrapper::GetTeamNum() const { return car().teamNumber(); }
std::string CarWrapper::GetOwnerName() const { return car().ownerName(); }
int CarWrapper::GetId() const { return car().id(); }
void CarWrapper::SetLocation(Vector location) { car().setLocation(location); }
void CarWrapper::SetVelocity(Vector velocity) { car().setVelocity(velocity); }
void CarWrapper::SetRotation(Rotator rotation) { car().setRotation(rotation); }
void CarWrapper::SetBoostAmount(float amount) { car().setBoostAmount(amount); }
void CarWrapper::SetInput(ControllerInput input) { car().setInput(input); }
ControllerInput CarWrapper::GetInput() const { return car().input(); }
bool CarWrapper::IsOnGround() const { return car().onGround(); }
Vector CarWrapper::GetAngularVelocity() const { return car().angularVelocity(); }

// The typed ball pointer is kept beside the base class's actor pointer; both come from the same
// argument, so they are null together.
BallWrapper::BallWrapper(pluginsdk::runtime::Ball* ball) : ActorWrapper(ball, "BallWrapper"), ball(ball) {}
// The handle's checks, then the ball itself: the actor's pointer cannot reach the ball's own calls.
pluginsdk::runtime::Ball* BallWrapper::liveBall() const {
    // Called only for its checks, which throw; its result is discarded and the typed pointer is
    // returned instead.
    live();
    return ball;
}
float BallWrapper::GetRadius() const { return liveBall()->radius(); }
Vector BallWrapper::GetAngularVelocity() const { return liveBall()->angularVelocity(); }
void BallWrapper::SetLocation(Vector location) { liveBall()->setLocation(location); }
void BallWrapper::SetVelocity(Vector velocity) { liveBall()->setVelocity(velocity); }
void BallWrapper::SetAngularVelocity(Vector spin) { liveBall()->setAngularVelocity(spin); }
// A null last toucher gives an empty CarWrapper; a non-null one is stamped with the current epoch,
// so it is valid for this call only.
CarWrapper BallWrapper::GetLastToucher() const { return CarWrapper(liveBall()->lastToucher()); }
float BallWrapper::GetLastTouchTime() const { return liveBall()->lastTouchTime(); }

// Not an ActorWrapper, so the pad handle carries its own epoch and thread stamp and repeats the
// same tests.
BoostPadWrapper::BoostPadWrapper(pluginsdk::runtime::BoostPad* pad)
    : pad(pad), epoch(callEpoch), maker(std::this_thread::get_id()) {}
BoostPadWrapper::operator bool() const {
    return pad != nullptr && std::this_thread::get_id() == maker && epoch == callEpoch;
}
pluginsdk::runtime::BoostPad* BoostPadWrapper::live() const {
    return requireLive(pad, "BoostPadWrapper", epoch, maker);
}
Vector BoostPadWrapper::GetLocation() const { return live()->location(); }
float BoostPadWrapper::GetRadius() const { return live()->radius(); }
float BoostPadWrapper::GetBoostAmount() const { return live()->boostAmount(); }
bool BoostPadWrapper::IsAvailable() const { return live()->available(); }
float BoostPadWrapper::GetSecondsUntilAvailable() const { return live()->secondsUntilAvailable(); }
int BoostPadWrapper::GetIndex() const { return live()->index(); }

// Like the ball, it keeps its typed pointer next to the actor pointer the base class checks.
ServerWrapper::ServerWrapper(pluginsdk::runtime::Server* server)
    : ActorWrapper(server, "ServerWrapper"), server(server) {}
pluginsdk::runtime::Server* ServerWrapper::liveServer() const {
    live();
    return server;
}
float ServerWrapper::GetSecondsElapsed() const { return liveServer()->secondsElapsed(); }
// Each car handle is made now and stamped with the current epoch, whatever the server handle's own
// stamp; no cars give an empty vector.
std::vector<CarWrapper> ServerWrapper::GetCars() const {
    std::vector<CarWrapper> cars;
    for (pluginsdk::runtime::Actor* car : liveServer()->cars()) cars.emplace_back(car);
    return cars;
}
// A null ball from the runtime gives an empty BallWrapper, which tests false.
BallWrapper ServerWrapper::GetBall() const { return BallWrapper(liveServer()->ball()); }
int ServerWrapper::GetTeamScore(int team) const { return liveServer()->teamScore(team); }
float ServerWrapper::GetSecondsRemaining() const { return liveServer()->secondsRemaining(); }
bool ServerWrapper::IsOvertime() const { return liveServer()->overtime(); }
std::vector<BoostPadWrapper> ServerWrapper::GetBoostPads() const {
    std::vector<BoostPadWrapper> pads;
    // Each pad handle is made now, as the cars are; no pads give an empty vector.
    for (pluginsdk::runtime::BoostPad* pad : liveServer()->boostPads()) pads.emplace_back(pad);
    return pads;
}
std::vector<Vector> ServerWrapper::GetKickoffSpots(int team) const { return liveServer()->kickoffSpots(team); }
bool ServerWrapper::IsInCountdown() const { return liveServer()->inCountdown(); }
float ServerWrapper::GetCountdownSeconds() const { return liveServer()->countdownSeconds(); }
Vector ServerWrapper::GetGoalLocation(int team) const { return liveServer()->goalLocation(team); }

// No epoch or thread is stored: this handle checks for null only, here and in each read.
CameraWrapper::CameraWrapper(pluginsdk::runtime::Camera* camera) : camera(camera) {}
CameraWrapper::operator bool() const { return camera != nullptr; }
Vector CameraWrapper::GetLocation() const { return require(camera, "CameraWrapper")->location(); }
Rotator CameraWrapper::GetRotation() const { return require(camera, "CameraWrapper")->rotation(); }
float CameraWrapper::GetFOV() const { return require(camera, "CameraWrapper")->fov(); }

CanvasWrapper::CanvasWrapper(pluginsdk::runtime::Canvas* canvas)
    : canvas(canvas), epoch(callEpoch), maker(std::this_thread::get_id()) {}
pluginsdk::runtime::Canvas* CanvasWrapper::live() const { return requireLive(canvas, "CanvasWrapper", epoch, maker); }
Vector2F CanvasWrapper::ProjectF(Vector world) const { return live()->project(world); }
bool CanvasWrapper::IsInFront(Vector world) const { return live()->inFront(world); }
Vector2F CanvasWrapper::GetSize() const { return live()->size(); }
Vector2F CanvasWrapper::GetStringSize(std::string text, float scaleX, float scaleY) const {
    return live()->stringSize(text, scaleX, scaleY);
}
void CanvasWrapper::SetColor(LinearColor color) { live()->setColor(color); }
void CanvasWrapper::SetPosition(Vector2F position) { live()->setPosition(position); }
void CanvasWrapper::DrawString(std::string text, float scaleX, float scaleY) {
    live()->drawString(text, scaleX, scaleY);
}
void CanvasWrapper::DrawLine(Vector2F start, Vector2F end, float width) { live()->drawLine(start, end, width); }
// Outline and fill share one runtime call; the flag chooses which.
void CanvasWrapper::DrawBox(Vector2F size) { live()->drawBox(size, false); }
void CanvasWrapper::FillBox(Vector2F size) { live()->drawBox(size, true); }

CVarWrapper::CVarWrapper(pluginsdk::runtime::CVar* cvar) : cvar(cvar) {}
CVarWrapper::operator bool() const { return cvar != nullptr; }
bool CVarWrapper::IsNull() const { return cvar == nullptr; }
bool CVarWrapper::getBoolValue() const { return require(cvar, "CVarWrapper")->boolValue(); }
float CVarWrapper::getFloatValue() const { return require(cvar, "CVarWrapper")->floatValue(); }
// Reads the float value and converts it here, so the runtime needs no integer read of its own.
int CVarWrapper::getIntValue() const {
    const float value = require(cvar, "CVarWrapper")->floatValue();
    // NaN is the only value not equal to itself; it reads as 0.
    if (!(value == value)) return 0;
    // INT_MAX as a float rounds up to 2^31, so this test catches every value the cast below could
    // not hold; 1e10 gives INT_MAX.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    // INT_MIN is exactly representable as a float, so only values at or below it are clamped.
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    // The cast truncates toward zero: 2.9 gives 2 and −2.9 gives −2.
    return static_cast<int>(value);
}
std::string CVarWrapper::getStringValue() const { return require(cvar, "CVarWrapper")->stringValue(); }
LinearColor CVarWrapper::getColorValue() const { return require(cvar, "CVarWrapper")->colorValue(); }
void CVarWrapper::setValue(int value) { require(cvar, "CVarWrapper")->setValue(value); }
void CVarWrapper::setValue(float value) { require(cvar, "CVarWrapper")->setValue(value); }
void CVarWrapper::setValue(LinearColor value) { require(cvar, "CVarWrapper")->setValue(value); }
void CVarWrapper::setValue(std::string value) { require(cvar, "CVarWrapper")->setValue(value); }
// The plugin's callback is wrapped so that the runtime's raw variable pointer reaches it as a
// CVarWrapper.
void CVarWrapper::addOnValueChanged(std::function<void(std::string, CVarWrapper)> callback) {
    require(cvar, "CVarWrapper")
        ->addOnValueChanged([callback = std::move(callback)](std::string oldValue, pluginsdk::runtime::CVar* changed) {
            callback(std::move(oldValue), CVarWrapper(changed));
        });
}
void CVarWrapper::bindTo(std::shared_ptr<bool> cell) { require(cvar, "CVarWrapper")->bindTo(std::move(cell)); }
void CVarWrapper::bindTo(std::shared_ptr<float> cell) { require(cvar, "CVarWrapper")->bindTo(std::move(cell)); }

CVarManagerWrapper::CVarManagerWrapper(pluginsdk::runtime::CVarManager* manager) : manager(manager) {}
CVarWrapper CVarManagerWrapper::registerCvar(std::string name, std::string defaultValue, std::string description,
                                             bool searchable, bool hasMin, float min, bool hasMax, float max,
                                             bool saveToCfg) {
    // Packs the arguments, in declaration order, into the one definition the runtime registers.
    pluginsdk::runtime::CVarDefinition definition{
        std::move(name), std::move(defaultValue), std::move(description), searchable, hasMin, min, hasMax, max,
        saveToCfg};
    // A refused name comes back null from the runtime and so becomes an empty handle; no exception
    // is thrown for it.
    return CVarWrapper(require(manager, "CVarManagerWrapper")->registerCvar(definition));
}
CVarWrapper CVarManagerWrapper::getCvar(std::string name) {
    // Null for an unknown name, which gives an empty handle.
    return CVarWrapper(require(manager, "CVarManagerWrapper")->findCvar(name));
}
void CVarManagerWrapper::log(std::string text) { require(manager, "CVarManagerWrapper")->log(std::move(text)); }
void CVarManagerWrapper::logError(std::string text) {
    require(manager, "CVarManagerWrapper")->logError(std::move(text));
}
void CVarManagerWrapper::logWarning(std::string text) {
    require(manager, "CVarManagerWrapper")->logWarning(std::move(text));
}
void CVarManagerWrapper::registerNotifier(std::string name,
                                          std::function<void(std::vector<std::string> arguments)> callback,
                                          std::string description, unsigned char permissions) {
    require(manager, "CVarManagerWrapper")->registerNotifier(name, std::move(callback), description, permissions);
}
void CVarManagerWrapper::executeCommand(std::string command, bool log) {
    require(manager, "CVarManagerWrapper")->executeCommand(command, log);
}

GameWrapper::GameWrapper(pluginsdk::runtime::Game* game) : game(game) {}
void GameWrapper::RegisterDrawable(std::function<void(CanvasWrapper)> callback) {
    require(game, "GameWrapper")->registerDrawable(std::move(callback));
}
void GameWrapper::HookEvent(std::string functionName, std::function<void(std::string)> callback) {
    require(game, "GameWrapper")->hookEvent(functionName, std::move(callback));
}
void GameWrapper::HookEventWithActor(std::string functionName, pluginsdk::runtime::CallerEventCallback callback) {
    require(game, "GameWrapper")->hookEventWithCaller(functionName, std::move(callback));
}
ServerWrapper GameWrapper::GetCurrentGameState() {
    return ServerWrapper(require(game, "GameWrapper")->currentGameState());
}
CameraWrapper GameWrapper::GetCamera() { return CameraWrapper(require(game, "GameWrapper")->camera()); }
CarWrapper GameWrapper::GetLocalCar() { return CarWrapper(require(game, "GameWrapper")->localCar()); }
// The callback gets a wrapper of its own: the one it was set through may be a copy long gone.
void GameWrapper::SetTimeout(std::function<void(GameWrapper*)> callback, float seconds) {
    // The null check runs when the timeout is set, so an empty GameWrapper throws here and not
    // later from a frame.
    pluginsdk::runtime::Game* runtime = require(game, "GameWrapper");
    runtime->setTimeout(
        [runtime, callback = std::move(callback)] {
            // The captured runtime pointer rebuilds a GameWrapper that lives only for the length
            // of this callback.
            GameWrapper self(runtime);
            callback(&self);
        },
        seconds);
}
void GameWrapper::Execute(std::function<void(GameWrapper*)> callback) {
    pluginsdk::runtime::Game* runtime = require(game, "GameWrapper");
    // The same pattern as SetTimeout, with no delay: the runtime runs it at the next frame's
    // start.
    runtime->execute([runtime, callback = std::move(callback)] {
        GameWrapper self(runtime);
        callback(&self);
    });
}
void GameWrapper::UnhookEvent(std::string functionName) { require(game, "GameWrapper")->unhookEvent(functionName); }
void GameWrapper::UnregisterDrawables() { require(game, "GameWrapper")->unregisterDrawables(); }
