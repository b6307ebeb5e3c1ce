#include "game/world.h"

#include <cmath>

#include <fmt/format.h>

namespace simhost {

namespace {

std::string text(Vector v) { return fmt::format("({}, {}, {})", v.X, v.Y, v.Z); }

// A write's value, unless it has a NaN or infinite component: then it is refused, said, and not made.
bool writable(const RefusedWrite* refused, const char* call, Vector value) {
    if (finite(value)) return true;
    if (refused && *refused) {
        (*refused)(fmt::format("{} refused {}: every component must be a finite number", call, text(value)));
    }
    return false;
}

}  // namespace

std::vector<Pad> largePads() {
    std::vector<Pad> pads;
    for (const Vector location : largePadLocations) {
        pads.emplace_back(location, padPickupRadius, padRespawnSeconds, boostLimit, static_cast<int>(pads.size()));
    }
    return pads;
}

std::vector<Pad> standardPads() {
    std::vector<Pad> pads = largePads();
    for (const Vector2F place : smallPadPlaces) {
        pads.emplace_back(Vector{place.X, place.Y, smallPadHeight}, smallPadRadius, smallPadRespawnSeconds,
                          smallPadBoost, static_cast<int>(pads.size()));
    }
    return pads;
}

float Pad::secondsUntilAvailable() const {
    const double left = clock ? availableAt - *clock : 0.0;
    return left > 0.0 ? static_cast<float>(left) : 0.0F;
}

float distanceBetween(Vector a, Vector b) {
    const double dx = static_cast<double>(a.X) - b.X;
    const double dy = static_cast<double>(a.Y) - b.Y;
    const double dz = static_cast<double>(a.Z) - b.Z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

CameraPose defaultView() {
    const Vector from{0.0F, -5000.0F, 400.0F};
    return CameraPose{from, aimAt(from, Vector{0.0F, 0.0F, 0.0F}), 90.0F};
}

void Car::setBoost(float amount) {
    // NaN compares false both ways: it becomes an empty tank, not a NaN the plugins would read.
    boost = amount > boostLimit ? boostLimit : (amount >= 0.0F ? amount : 0.0F);
}

void Car::setLocation(Vector location) {
    if (!writable(refused, "CarWrapper::SetLocation", location)) return;
    motion.location = location;
    offPath = true;
}

void Car::setVelocity(Vector velocity) {
    if (!writable(refused, "CarWrapper::SetVelocity", velocity)) return;
    motion.velocity = velocity;
    offPath = true;
}

void Car::setRotation(Rotator rotation) {
    motion.rotation = rotation;
    offPath = true;
}

void Car::setBoostAmount(float amount) {
    if (!std::isfinite(amount)) {
        if (refused && *refused) {
            (*refused)(fmt::format("CarWrapper::SetBoostAmount refused {}: it must be a finite number", amount));
        }
        return;
    }
    setBoost(amount);
}

void Car::coast() {
    Vec3 velocity{motion.velocity.X, motion.velocity.Y, 0.0};
    const double speed = length(velocity);
    const double slowed = speed - coastingDeceleration * tickSeconds;
    velocity = slowed > 0.0 ? velocity * (slowed / speed) : Vec3{};
    Vec3 location = Vec3::of(motion.location) + velocity * tickSeconds;
    if (keepOnField(location)) velocity = Vec3{};
    motion.location = location.toVector();
    motion.velocity = velocity.toVector();
}

Rotator Ball::rotation() const {
    if (!simulating) return motion.rotation;
    // The orientation's yaw, pitch and roll, in rotation units; read, never fed back into a tick.
    const double* q = state.orientation;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const double units = 65536.0 / (2.0 * 3.14159265358979323846);
    const double sinPitch = 2.0 * (w * y - z * x);
    const double pitch = std::asin(sinPitch > 1.0 ? 1.0 : (sinPitch < -1.0 ? -1.0 : sinPitch));
    const double yaw = std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z));
    const double roll = std::atan2(2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y));
    return Rotator{static_cast<std::int32_t>(std::lround(pitch * units)),
                   static_cast<std::int32_t>(std::lround(yaw * units)),
                   static_cast<std::int32_t>(std::lround(roll * units))};
}

void Ball::startSimulating() {
    if (simulating) return;
    state = BallState{};
    state.location = Vec3::of(motion.location);
    state.velocity = Vec3::of(motion.velocity);
    simulating = true;
}

void Ball::publish() {
    motion = Motion{state.location.toVector(), state.velocity.toVector(), {}};
    ++changes;
}

void Ball::simulate(const BallState& start) {
    simulating = true;
    state = start;
    state.velocity = capped(state.velocity, ballMaxSpeed);
    state.spin = capped(state.spin, ballMaxSpin);
    publish();
}

void Ball::setLocation(Vector location) {
    if (!writable(refused, "BallWrapper::SetLocation", location)) return;
    startSimulating();
    state.location = Vec3::of(location);
    publish();
}

void Ball::setVelocity(Vector velocity) {
    if (!writable(refused, "BallWrapper::SetVelocity", velocity)) return;
    startSimulating();
    state.velocity = capped(Vec3::of(velocity), ballMaxSpeed);
    publish();
}

void Ball::setAngularVelocity(Vector spin) {
    if (!writable(refused, "BallWrapper::SetAngularVelocity", spin)) return;
    startSimulating();
    state.spin = capped(Vec3::of(spin), ballMaxSpin);
    publish();
}

std::optional<std::size_t> Ball::tick(std::span<const CarHitbox> cars, bool hits) {
    const std::optional<std::size_t> touched = tickBall(state, cars, hits);
    publish();
    return touched;
}

pluginsdk::runtime::Ball* Match::ball() const { return theBall ? &*theBall : nullptr; }

float Match::secondsRemaining() const {
    const double remaining = matchSeconds - time;
    return remaining > 0.0 ? static_cast<float>(remaining) : 0.0F;
}

std::vector<pluginsdk::runtime::Actor*> Match::cars() const {
    std::vector<pluginsdk::runtime::Actor*> result;
    for (const auto& car : carList) result.push_back(car.get());
    return result;
}

std::vector<pluginsdk::runtime::BoostPad*> Match::boostPads() const {
    std::vector<pluginsdk::runtime::BoostPad*> result;
    for (Pad& pad : padList) result.push_back(&pad);
    return result;
}

World::World() { setPads(largePads()); }

void World::setPads(std::vector<Pad> pads) {
    padList = std::move(pads);
    for (std::size_t i = 0; i < padList.size(); ++i) {
        padList[i].place = static_cast<int>(i);
        padList[i].clock = &match.time;
    }
}

Car& World::addCar(std::string name, Vector position, int team) {
    const int id = static_cast<int>(carList.size()) + 1;
    carList.push_back(std::make_unique<Car>(std::move(name), position, team, id, &refusedWrite));
    return *carList.back();
}

Car& World::addCar(CarScript path) {
    Car& car = addCar(path.name, carLocationAt(path, 0.0), path.team);
    car.setBoost(path.boost);
    car.course = std::move(path);
    return car;
}

Car* World::findCar(const std::string& name) {
    for (const auto& car : carList) {
        if (car->name() == name) return car.get();
    }
    return nullptr;
}

std::vector<PickupEvent> World::takePads() {
    std::vector<PickupEvent> taken;
    for (std::size_t i = 0; i < padList.size(); ++i) {
        Pad& pad = padList[i];
        if (match.time < pad.availableAt) continue;
        for (const auto& car : carList) {
            if (distanceBetween(car->location(), pad.where) <= pad.reach) {
                pad.availableAt = match.time + pad.respawn;
                car->setBoost(car->boostAmount() + pad.boost);
                taken.push_back(PickupEvent{car.get(), i});
                break;
            }
        }
    }
    return taken;
}

// A frame at k / fps sees tick n when n / 120 <= k / fps; the margin keeps a product that rounds
// just below a whole number from losing its tick.
long long World::lastTickBy(double t) { return static_cast<long long>(std::floor(t * ticksPerSecond + 1e-6)); }

void Car::placeOnPath(double t) {
    motion = Motion{carLocationAt(*course, t), carVelocityAt(*course, t), carRotationAt(*course, t)};
}

void Car::placeOnDrive(double t) {
    motion = Motion{carLocationAt(drive, t), carVelocityAt(drive, t), carRotationAt(drive, t)};
}

void World::advanceTo(double t) {
    for (const auto& car : carList) {
        if (car->course) {
            if (car->course->resumesAfterWrite) car->resumeCourse();
            continue;
        }
        // A driven car's first frame starts from where its caller first put it.
        if (!car->lastFramePose) car->lastFramePose = PathPoint{t, car->location(), car->rotation(), std::nullopt};
        car->resumeCourse();
    }
    const bool ticking = ticksDue(t);
    if (ticking) {
        // A driven car runs its frame's ticks from its last frame's pose to the one its caller set now.
        for (const auto& car : carList) {
            if (car->course) continue;
            car->driveTarget = car->motion;
            car->drive.path.assign(1, *car->lastFramePose);
            if (t > car->lastFramePose->t)
                car->drive.path.push_back(PathPoint{t, car->motion.location, car->motion.rotation, std::nullopt});
        }
        runTicks(lastTickBy(t));
    }
    match.time = t;
    if (pathsPlacedAt != t) {
        for (const auto& car : carList) {
            if (car->course && !car->coasting()) car->placeOnPath(t);
        }
        pathsPlacedAt = t;
    }
    for (const auto& car : carList) {
        if (!car->course) {
            // Back where its caller put it, and where the next frame's ticks start from.
            if (ticking && !car->coasting()) car->motion = car->driveTarget;
            car->lastFramePose = PathPoint{t, car->location(), car->rotation(), std::nullopt};
        } else if (!car->coasting()) {
            // A point's boost is the car's amount from the time it reaches the point; pickups and
            // boost events change it in between.
            const std::vector<PathPoint>& points = car->course->path;
            for (std::size_t& p = car->boostPointsPassed; p < points.size() && points[p].t <= t; ++p) {
                if (points[p].boost) car->setBoost(*points[p].boost);
            }
        }
    }
}

void World::placeCarsAt(double t) {
    for (const auto& car : carList) {
        if (car->coasting()) continue;
        if (car->course) {
            car->placeOnPath(t);
        } else {
            car->placeOnDrive(t);
        }
    }
    pathsPlacedAt = t;
}

void World::runTicks(long long due) {
    for (; ticksDone < due; ++ticksDone) {
        const bool ballMoves = ball && ball->simulated();
        bool carsCoast = false;
        for (const auto& car : carList) carsCoast = carsCoast || car->coasting();
        // Nothing to simulate, or a ball at rest that no car can reach (there are none): every tick
        // until the frame would leave the world as it is.
        if ((!ballMoves && !carsCoast) || (carList.empty() && ballInPlay() && ballSettled())) {
            ticksDone = due;
            break;
        }
        const long long n = ticksDone + 1;
        // Each car's velocity in a hit is how far it moved over the tick: where the tick before was
        // not played (the first, or the first after ticks with nothing to simulate, or a car new
        // since), the cars are put where they were at it first.
        if (tickLocationsAt != n - 1 || tickLocations.size() != carList.size()) {
            placeCarsAt(static_cast<double>(n - 1) / ticksPerSecond);
            noteTickLocations(n - 1);
        }
        placeCarsAt(static_cast<double>(n) / ticksPerSecond);
        tick(n);
    }
}

// A ball at rest on the open floor, clear of every car: a tick would leave every bit of it as it is
// (gravity's push is taken back by the floor exactly), so none is run. Anything else ticks, a ball
// at rest in a goal among it (its goal is found at its tick).
bool World::ballSettled() {
    const BallState& state = ball->simulation();
    // The ball's own part is asked again only when its state changed since it was last found settled.
    if (settledVersion != ball->version()) {
        if (!(state.velocity == Vec3{}) || !(state.spin == Vec3{}) || state.location.z != ballRadius ||
            std::fabs(state.location.y) > arenaHalfLength) {
            return false;
        }
        // Touching the floor from above, nothing else within its radius.
        std::array<SurfaceContact, maxSurfaceContacts> contacts;
        if (sphereContacts(state.location, ballRadius, contacts) != 0) return false;
        settledVersion = ball->version();
    }
    for (const auto& car : carList) {
        const Vec3 gap = Vec3::of(car->location()) - state.location;
        if (dot(gap, gap) < carReach * carReach) return false;
    }
    return true;
}

void World::noteTickLocations(long long n) {
    tickLocations.resize(carList.size());
    for (std::size_t i = 0; i < carList.size(); ++i) tickLocations[i] = Vec3::of(carList[i]->location());
    tickLocationsAt = n;
}

void World::tick(long long n) {
    for (const auto& car : carList) {
        if (car->coasting()) car->coast();
    }
    if (ball && ball->simulated()) flyBall(n);
    noteTickLocations(n);
}

// A car's velocity in a hit is how far it moved over this tick, the same wherever its pose comes
// from (a path, a caller), so a session and a run of its recording agree; a coasting car's is its
// own velocity, so that a car put somewhere by a write is not taken for one that drove there.
Vec3 World::hitVelocity(std::size_t car) const {
    const Car& each = *carList[car];
    if (each.coasting()) return Vec3::of(each.velocity());
    return (Vec3::of(each.location()) - tickLocations[car]) * static_cast<double>(ticksPerSecond);
}

void World::flyBall(long long n) {
    if (!ballInPlay() || !ballSettled()) {
        // Only the cars a tick's flight could bring within reach get a hitbox.
        hitboxes.clear();
        nearCars.clear();
        const Vec3 at = ball->simulation().location;
        const double reach = carReach + length(ball->simulation().velocity) * tickSeconds;
        for (std::size_t i = 0; i < carList.size(); ++i) {
            const Motion& now = carList[i]->currentMotion();
            const Vec3 gap = Vec3::of(now.location) - at;
            if (dot(gap, gap) >= reach * reach) continue;
            hitboxes.push_back(hitboxOf(now.location, now.rotation, hitVelocity(i).toVector()));
            nearCars.push_back(carList[i].get());
        }
        if (const std::optional<std::size_t> touched = ball->tick(hitboxes, ballInPlay())) {
            toucher = nearCars[*touched];
        }
    }
    if (ballInPlay()) {
        const Vec3 at = ball->simulation().location;
        if (std::fabs(at.y) > arenaHalfLength + ballRadius && std::fabs(at.x) <= goalHalfWidth && at.z <= goalHeight) {
            matchEvents.push_back(MatchEvent{MatchEvent::Kind::Goal, 1 - teamDefending(at.y), toucher});
            ++goalCount;
            kickoffTick = n + static_cast<long long>(std::ceil(kickoffDelay * ticksPerSecond - 1e-6));
        }
    } else if (n >= kickoffTick) {
        ball->simulate(BallState{});
        toucher = nullptr;
        kickoffTick = -1;
        matchEvents.push_back(MatchEvent{MatchEvent::Kind::Kickoff});
        ++kickoffCount;
    }
}

}  // namespace simhost
