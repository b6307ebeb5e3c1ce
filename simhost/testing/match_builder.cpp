// The testing API's builder: a scenario document made in code, read as any scenario is read, so
// that it is checked the same way and refused with the same lines.
#include <nlohmann/json.hpp>

#include "pluginsdk/testing.h"

namespace pluginsdk::testing {

using Json = nlohmann::ordered_json;  // cvars apply in the order given

namespace {

// Turns a Vector into the three-element array [X, Y, Z]. Every location, velocity, angular
// velocity and look-at in the scenario takes this form.
Json place(Vector at) { return Json::array({at.X, at.Y, at.Z}); }

// What a builder's match is called in the lines that refuse it.
constexpr const char* builderSource = "(match builder)";

}  // namespace

// Holds the scenario being built. It starts as {"duration": 60}, and each setter adds or replaces
// one key, so keys never set are left out of the text altogether.
struct MatchBuilder::Document {
    Json scenario = Json{{"duration", 60}};

    // Makes the key an empty array on first use, so repeated car or event calls append instead of
    // replacing. For example, two car() calls give "cars" two entries, in call order.
    Json& list(const char* key) {
        if (!scenario.contains(key)) scenario[key] = Json::array();
        return scenario[key];
    }
};

MatchBuilder::MatchBuilder() : document(std::make_unique<Document>()) {}
// Deep-copies the document, so the copy and the original can then be changed apart.
MatchBuilder::MatchBuilder(const MatchBuilder& other) : document(std::make_unique<Document>(*other.document)) {}
// Assigns into the existing document rather than swapping pointers, so `document` is never left
// null.
MatchBuilder& MatchBuilder::operator=(const MatchBuilder& other) {
    *document = *other.document;
    return *this;
}
MatchBuilder::~MatchBuilder() = default;

MatchBuilder& MatchBuilder::duration(double seconds) {
    document->scenario["duration"] = seconds;
    return *this;
}

MatchBuilder& MatchBuilder::fps(double framesPerSecond) {
    document->scenario["fps"] = framesPerSecond;
    return *this;
}

MatchBuilder& MatchBuilder::screen(int width, int height) {
    document->scenario["screen"] = Json::array({width, height});
    return *this;
}

// A still car is a path of one point at t = 0.
MatchBuilder& MatchBuilder::car(std::string_view name, Vector location, int team) {
    return carOnPath(name, {{0.0, location}}, team);
}

// Each (t, location) pair becomes {"t", "location"} in the order given. Nothing is sorted or
// checked here: start() reads the text, and that reading refuses a bad path.
MatchBuilder& MatchBuilder::carOnPath(std::string_view name, const std::vector<std::pair<double, Vector>>& path,
                                      int team) {
    Json points = Json::array();
    for (const auto& [t, location] : path) points.push_back(Json{{"t", t}, {"location", place(location)}});
    document->list("cars").push_back(Json{{"name", name}, {"team", team}, {"path", points}});
    return *this;
}

// Unlike a path car, this one gets a single location, a rotation as [Pitch, Yaw, Roll] and an
// empty "controls" list.
MatchBuilder& MatchBuilder::controlledCar(std::string_view name, Vector location, int team, Rotator rotation) {
    document->list("cars").push_back(Json{{"name", name},
                                          {"team", team},
                                          {"location", place(location)},
                                          {"rotation", Json::array({rotation.Pitch, rotation.Yaw, rotation.Roll})},
                                          {"controls", Json::array()}});
    return *this;
}

MatchBuilder& MatchBuilder::ball(Vector location, Vector velocity, Vector angularVelocity) {
    document->scenario["ball"] = Json{
        {"location", place(location)}, {"velocity", place(velocity)}, {"angular_velocity", place(angularVelocity)}};
    return *this;
}

// Sets "ball" to JSON null, which is not the same as leaving the key out.
MatchBuilder& MatchBuilder::noBall() {
    document->scenario["ball"] = nullptr;
    return *this;
}

// Replaces whatever "pads" held before, including the "standard" string.
MatchBuilder& MatchBuilder::pads(const std::vector<Vector>& locations) {
    Json pads = Json::array();
    for (const Vector& location : locations) pads.push_back(Json{{"location", place(location)}});
    document->scenario["pads"] = pads;
    return *this;
}

MatchBuilder& MatchBuilder::standardPads() {
    document->scenario["pads"] = "standard";
    return *this;
}

// With ordered_json, cvars keep the order of their first setting. Setting the same name again
// overwrites its value in that first place.
MatchBuilder& MatchBuilder::cvar(std::string_view name, std::string_view value) {
    document->scenario["cvars"][std::string(name)] = value;
    return *this;
}

// A single keyframe at t = 0, replacing any earlier camera.
MatchBuilder& MatchBuilder::camera(Vector location, Vector lookAt, float fov) {
    document->scenario["camera"] =
        Json::array({Json{{"t", 0}, {"location", place(location)}, {"look_at", place(lookAt)}, {"fov", fov}}});
    return *this;
}

MatchBuilder& MatchBuilder::kickoffAtStart(bool kickoff) {
    document->scenario["match"]["kickoff_at_start"] = kickoff;
    return *this;
}

// Parses without throwing and throws ScenarioRefused only for text that is not JSON. Any JSON
// value is appended as it stands, and the rest is judged when start() reads the scenario.
MatchBuilder& MatchBuilder::event(std::string_view json) {
    Json parsed = Json::parse(json, nullptr, false);
    if (parsed.is_discarded()) {
        throw ScenarioRefused(std::string(builderSource) +
                              ": event: expected a JSON object, found text that is not JSON");
    }
    document->list("events").push_back(std::move(parsed));
    return *this;
}

std::string MatchBuilder::json() const { return document->scenario.dump(2); }

// The builder's text goes through the same reader as a file, under the name "(match builder)", so
// refusal lines name that source.
Match MatchBuilder::start() const { return Match::fromText(json(), builderSource); }

}  // namespace pluginsdk::testing
