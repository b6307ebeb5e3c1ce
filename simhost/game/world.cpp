#include "game/world.h"

#include <cmath>

#include <fmt/format.h>

#include "game/rounded_arena.h"

namespace simhost {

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

World::World() { setPads(largePads()); }

void World::setPads(std::vector<Pad> pads) {
    padList = std::move(pads);
    for (std::size_t i = 0; i < padList.size(); ++i) {
        padList[i].place = static_cast<int>(i);
        padList[i].clock = &theMatch.gameTime;
    }
}

// Taken by value: its paths, which may hold hundreds of thousands of points, are moved into the cars.
void World::build(MatchDefinition definition) {
    if (definition.pads) setPads(std::move(*definition.pads));
    theMatch.clockStart = definition.clockStart;
    theMatch.matchSeconds = definition.matchSeconds;
    for (int team = 0; team < teamCount; ++team) theMatch.score[team] = definition.score[team];
    kickoffDelay = definition.kickoffDelay;
    if (!definition.ball.present) {
        theBall.reset();
    } else if (definition.ball.path.empty()) {
        theBall->simulate(definition.ball.start);
    } else {
        ballPath = std::move(definition.ball.path);
        theBall->keepToPath();
        theBall->followPath(Motion{locationAt(ballPath, 0.0), velocityAt(ballPath, 0.0), {}});
    }
    for (CarScript& car : definition.cars) addCar(std::move(car));
    if (!definition.localCar.empty()) ownCar = findCar(definition.localCar);
    if (definition.kickoffAtStart) startKickoff(ticksDone);
}

Car& World::addCar(std::string name, Vector position, int team) {
    const int id = static_cast<int>(carList.size()) + 1;
    carList.push_back(std::make_unique<Car>(std::move(name), position, team, id, &refusedWrite));
    return *carList.back();
}

Car& World::addCar(CarScript path) {
    if (path.controlled) {
        Car& car = addCar(path.name, path.start, path.team);
        car.setBoost(path.boost);
        car.controls.emplace();
        CarBody& body = car.controls->body;
        body.location = Vec3::of(path.start);
        body.velocity = Vec3::of(path.startVelocity);
        setRotation(body, path.startRotation);
        body.onGround = path.start.Z <= carRestHeight;
        car.controls->timeline = std::move(path.controls);
        car.controls->kickoffSpot = path.kickoffSpot;
        car.motion = Motion{body.location.toVector(), body.velocity.toVector(), path.startRotation};
        // One that joins during a kickoff's countdown waits on its spot with the others.
        if (inCountdown()) placeCarsForKickoff();
        return car;
    }
    Car& car = addCar(path.name, carLocationAt(path, 0.0), path.team);
    car.setBoost(path.boost);
    car.course = std::move(path);
    pathsPlacedAt = -1.0;  // a new car on a path is placed at the next step, whatever its time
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
        if (theMatch.gameTime < pad.availableAt) continue;
        for (const auto& car : carList) {
            if (distanceBetween(car->location(), pad.where) <= pad.reach) {
                pad.availableAt = theMatch.gameTime + pad.respawn;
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

void World::advanceTo(double t) {
    for (const auto& car : carList) {
        if (car->controlled()) continue;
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
            if (!car->driven()) continue;
            car->driveTarget = car->motion;
            car->drive.path.assign(1, *car->lastFramePose);
            if (t > car->lastFramePose->t)
                car->drive.path.push_back(PathPoint{t, car->motion.location, car->motion.rotation, std::nullopt});
        }
        runTicks(lastTickBy(t));
    }
    theMatch.gameTime = t;
    if (pathsPlacedAt != t) {
        for (const auto& car : carList) {
            if (car->course && !car->coasting()) car->placeOnPath(t);
        }
        pathsPlacedAt = t;
    }
    for (const auto& car : carList) {
        if (car->controlled()) continue;
        if (!car->course) {
            // Back where its caller put it, and where the next frame's ticks start from.
            if (ticking && !car->coasting()) car->motion = car->driveTarget;
            PathPoint& last = *car->lastFramePose;  // set from its first frame on, above
            last.t = t;
            last.location = car->location();
            last.rotation = car->rotation();
        } else if (!car->coasting()) {
            // A point's boost is the car's amount from the time it reaches the point; pickups and
            // boost events change it in between.
            const std::vector<PathPoint>& points = car->course->path;
            for (std::size_t& p = car->boostPointsPassed; p < points.size() && points[p].t <= t; ++p) {
                if (points[p].boost) car->setBoost(*points[p].boost);
            }
        }
    }
    if (theBall && !theBall->simulated()) {
        theBall->followPath(Motion{locationAt(ballPath, t), velocityAt(ballPath, t), Rotator{}});
    }
}

void World::placeCarsAt(double t) {
    for (const auto& car : carList) {
        if (car->coasting() || car->controlled()) continue;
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
        const bool ballMoves = theBall && theBall->simulated();
        bool carsMove = false;
        for (const auto& car : carList) carsMove = carsMove || car->coasting() || car->controlled();
        // Nothing to simulate, or a ball at rest that no car can reach (there are none): every tick
        // until the frame would leave the world as it is.
        if ((!ballMoves && !carsMove) || (carList.empty() && ballInPlay() && ballSettled())) {
            if (inCountdown() && countdownEndTick <= due) endCountdown();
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
    const BallState& state = theBall->simulation();
    // The ball's own part is asked again only when its state changed since it was last found settled.
    if (settledVersion != theBall->version()) {
        if (!(state.velocity == Vec3{}) || !(state.spin == Vec3{}) || state.location.z != ballRadius ||
            std::fabs(state.location.y) > arenaHalfLength) {
            return false;
        }
        // Touching the floor from above, nothing else within its radius.
        std::array<SurfaceContact, maxSurfaceContacts> contacts;
        if (roundedSphereContacts(state.location, ballRadius, contacts) != 0) return false;
        settledVersion = theBall->version();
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
    const bool waiting = inCountdown();
    for (const auto& car : carList) {
        if (car->controlled()) {
            if (waiting) {
                car->waitForRound(n);
            } else {
                car->tickControls(n);
            }
        } else if (car->coasting()) {
            car->coast();
        }
    }
    if (waiting && n >= countdownEndTick) endCountdown();
    if (theBall && theBall->simulated() && !waiting) flyBall(n);
    noteTickLocations(n);
}

// A car's velocity in a hit is how far it moved over this tick, the same wherever its pose comes
// from (a path, a caller), so a session and a run of its recording agree; a coasting car's is its
// own velocity, so that a car put somewhere by a write is not taken for one that drove there.
Vec3 World::hitVelocity(std::size_t car) const {
    const Car& each = *carList[car];
    if (each.coasting() || each.controlled()) return Vec3::of(each.velocity());
    return (Vec3::of(each.location()) - tickLocations[car]) * static_cast<double>(ticksPerSecond);
}

void World::flyBall(long long n) {
    if (!ballInPlay() || !ballSettled()) {
        // Only the cars a tick's flight could bring within reach get a hitbox.
        hitboxes.clear();
        nearCars.clear();
        const Vec3 at = theBall->simulation().location;
        const double reach = carReach + length(theBall->simulation().velocity) * tickSeconds;
        for (std::size_t i = 0; i < carList.size(); ++i) {
            Car& car = *carList[i];
            const Motion& now = car.currentMotion();
            const Vec3 gap = Vec3::of(now.location) - at;
            if (dot(gap, gap) >= reach * reach) {
                car.touchingBall = false;
                continue;
            }
            const CarBody* body = car.body();
            hitboxes.push_back(body ? hitboxOf(*body)
                                    : hitboxOf(now.location, now.rotation, hitVelocity(i).toVector()));
            hitboxes.back().ofMass = body != nullptr;
            hitboxes.back().wasTouching = car.touchingBall;
            nearCars.push_back(&car);
        }
        if (const std::optional<std::size_t> touched = theBall->tick(hitboxes, ballInPlay())) {
            theBall->noteTouch(nearCars[*touched],
                               static_cast<float>(theMatch.clockStart + static_cast<double>(n) / ticksPerSecond));
        }
        for (std::size_t i = 0; i < hitboxes.size(); ++i) {
            Car& car = *nearCars[i];
            if (hitboxes[i].touching && !car.touchingBall) {
                matchEvents.push_back(MatchEvent{MatchEvent::Kind::Touch, car.teamNumber(), &car});
                ++touchCount;
            }
            car.touchingBall = hitboxes[i].touching;
            if (hitboxes[i].touching && car.controlled()) car.kick(hitboxes[i].kick);
        }
    }
    if (ballInPlay()) {
        const Vec3 at = theBall->simulation().location;
        if (std::fabs(at.y) > arenaHalfLength + ballRadius && std::fabs(at.x) <= goalHalfWidth && at.z <= goalHeight) {
            matchEvents.push_back(MatchEvent{MatchEvent::Kind::Goal, 1 - teamDefending(at.y), theBall->toucher()});
            ++goalCount;
            kickoffTick = n + static_cast<long long>(std::ceil(kickoffDelay * ticksPerSecond - 1e-6));
        }
    } else if (n >= kickoffTick) {
        kickoffTick = -1;
        ++kickoffCount;
        startKickoff(n);
    }
}

// The ball back at rest in the centre, every car driven by its inputs on a spot of its team's, and
// the countdown from tick n.
void World::startKickoff(long long n) {
    if (theBall) {
        theBall->simulate(BallState{});
        theBall->forgetTouches();
    }
    matchEvents.push_back(MatchEvent{MatchEvent::Kind::Kickoff});
    placeCarsForKickoff();
    countdownEndTick = n + static_cast<long long>(std::ceil(kickoffCountdown * ticksPerSecond - 1e-6));
    theMatch.countdownEnd = static_cast<double>(countdownEndTick) / ticksPerSecond;
    matchEvents.push_back(MatchEvent{MatchEvent::Kind::CountdownBegins});
}

// Each car driven by its inputs on its team's spot: the one it names, else the first no car of its
// team named, in the order the cars joined (past five, round again).
void World::placeCarsForKickoff() {
    for (int team = 0; team < teamCount; ++team) {
        const std::vector<Vector> spots = kickoffSpots(team, static_cast<float>(carRestHeight));
        std::vector<bool> named(spots.size(), false);
        for (const auto& car : carList) {
            if (!car->controlled() || car->teamNumber() != team) continue;
            if (const std::optional<std::size_t> own = car->ownKickoffSpot(spots.size())) named[*own] = true;
        }
        std::vector<std::size_t> free;
        for (std::size_t i = 0; i < spots.size(); ++i) {
            if (!named[i]) free.push_back(i);
        }
        std::size_t next = 0;
        for (const auto& car : carList) {
            if (!car->controlled() || car->teamNumber() != team) continue;
            const std::optional<std::size_t> own = car->ownKickoffSpot(spots.size());
            const std::size_t spot = own ? *own : (free.empty() ? next++ % spots.size() : free[next++ % free.size()]);
            car->placeForKickoff(spots[spot]);
        }
    }
}

void World::endCountdown() {
    countdownEndTick = -1;
    theMatch.countdownEnd = -1.0;
    matchEvents.push_back(MatchEvent{MatchEvent::Kind::RoundStarts});
}

}  // namespace simhost
