// The reference pages under docs/ hold the tables the code holds: each table between
// "<!-- table: NAME -->" and "<!-- end table -->" is the one made here from the code's own table.
// PADWATCH_WRITE_DOCS=1 writes them anew instead of comparing.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "check/conformance.h"
#include "core/host.h"
#include "core/host_commands.h"
#include "game/world.h"
#include "game/world_numbers.h"
#include "input/bounded_read.h"
#include "input/json_document.h"
#include "output/exit_status.h"
#include "render/video_limits.h"
#include "scenario/scenario_format.h"
#include "session/draw_log.h"
#include "session/frame_steps.h"
#include "support/padwatch_host.h"

namespace {

// PROJECT_DIR comes from the build, so the pages are read from the source tree wherever the test
// runs.
const std::filesystem::path docs = std::filesystem::path(PROJECT_DIR) / "docs";

// A cell: the pipes a markdown table would split at, escaped.
std::string cell(const std::string& text) {
    std::string escaped;
    // A pipe would end the cell early, so "a|b" becomes "a\|b"; other characters pass unchanged.
    for (const char c : text) escaped += c == '|' ? std::string("\\|") : std::string(1, c);
    return escaped;
}

std::string scenarioKeys(const std::string& object) {
    // One row per key of the named scenario object: its name in backticks, what it holds and its
    // default.
    std::string table = "| key | holds | default |\n|---|---|---|\n";
    for (const simhost::ScenarioKey& key : simhost::scenarioObject(object).keys) {
        table += fmt::format("| `{}` | {} | {} |\n", key.name, cell(key.holds), cell(key.byDefault));
    }
    return table;
}

std::string tableNamed(const std::string& name) {
    // "scenario-keys " is 14 characters, so "scenario-keys camera" asks for the keys of "camera".
    if (name.starts_with("scenario-keys ")) return scenarioKeys(name.substr(14));
    // A name matching no branch returns this empty string, which the test reports as an unknown
    // table.
    std::string table;
    if (name == "event-types") {
        table = "| type | its keys, and what it does |\n|---|---|\n";
        for (const simhost::EventKind& kind : simhost::eventKinds()) {
            table += fmt::format("| `{}` | {} |\n", kind.name, cell(kind.holds));
        }
    } else if (name == "draw-log-rows") {
        table = "| kind | keys | a draw of |\n|---|---|---|\n";
        for (const simhost::DrawLogRow& row : simhost::drawLogRows) {
            std::string keys;
            // Keys are joined in backticks: {"t", "location"} becomes "`t`, `location`".
            for (const char* key : row.keys) keys += fmt::format("{}`{}`", keys.empty() ? "" : ", ", key);
            table += fmt::format("| {} | {} | {} |\n", row.name, keys, cell(row.meaning));
        }
    } else if (name == "exit-statuses") {
        table = "| status | meaning |\n|---|---|\n";
        for (const simhost::ExitStatusMeaning& status : simhost::exitStatusMeanings) {
            table += fmt::format("| {} | {} |\n", static_cast<int>(status.status), cell(status.meaning));
        }
    } else if (name == "limits") {
        // Shifting by 20 turns the byte limit into whole MiB, dropping any remainder; {:g} prints
        // the fps bounds without trailing zeros.
        table = fmt::format(
            "| what | limit |\n|---|---|\n| a scenario, script or expected-draws file | {} MiB |\n"
            "| JSON nesting | {} levels |\n| a video's side | {} pixels |\n| a video's size | {} pixels in all |\n"
            "| a video's frame rate | {:g} to {:g} fps |\n| commands plugins queue in one go | {} |\n",
            simhost::inputSizeLimit >> 20, simhost::jsonDepthLimit, simhost::maxVideoSide, simhost::maxVideoPixels,
            simhost::minVideoFps, simhost::maxVideoFps, simhost::queuedCommandLimit);
    } else if (name == "checks") {
        table = "| check | what it judges |\n|---|---|\n";
        for (const simhost::ConformanceCheck& check : simhost::conformanceChecks()) {
            table += fmt::format("| `{}` | {} |\n", check.name, cell(check.description));
        }
    } else if (name == "host-commands") {
        table = "| command | what it does |\n|---|---|\n";
        for (const simhost::HostCommand& command : simhost::hostCommands) {
            table += fmt::format("| `{}` | {} |\n", simhost::usageOf(command), cell(command.meaning));
        }
    } else if (name == "frame-steps") {
        table = "| step | what happens | hooks it fires |\n|---|---|---|\n";
        for (std::size_t i = 0; i < simhost::frameSteps.size(); ++i) {
            std::string fires;
            for (const char* function : simhost::frameSteps[i].fires) {
                // Null entries are skipped; a step whose entries are all null shows "none".
                if (function != nullptr) fires += fmt::format("{}`{}`", fires.empty() ? "" : ", ", function);
            }
            // Steps are numbered from 1 in their table order.
            table += fmt::format("| {} | {} | {} |\n", i + 1, cell(simhost::frameSteps[i].what),
                                 fires.empty() ? "none" : fires);
        }
    } else if (name == "world-numbers") {
        table = "| what | value | unit |\n|---|---|---|\n";
        for (const simhost::WorldNumber& number : simhost::worldNumbers) {
            table += fmt::format("| {} | {} | {} |\n", cell(number.what), number.value, number.unit);
        }
    } else if (name == "world-curves") {
        table = "| what | at | value |\n|---|---|---|\n";
        for (const simhost::WorldCurve& curve : simhost::worldCurves) {
            for (const simhost::CurvePoint& point : curve.points) {
                // A curve takes one row per point, repeating the curve's name.
                table += fmt::format("| {} | {} {} | {} {} |\n", cell(curve.what), point.at, curve.atUnit, point.value,
                                     curve.unit);
            }
        }
    } else if (name == "pads") {
        table = "| index | location | kind |\n|---|---|---|\n";
        for (const simhost::Pad& pad : simhost::standardPads()) {
            const Vector at = pad.location();
            // Indices below 6 are labelled large, the rest small.
            table += fmt::format("| {} | ({:g}, {:g}, {:g}) | {}: radius {:g}, {:g} boost, back after {:g} s |\n",
                                 pad.index(), at.X, at.Y, at.Z, pad.index() < 6 ? "large" : "small", pad.radius(),
                                 pad.boostAmount(), pad.respawnSeconds());
        }
    } else if (name == "fired-functions") {
        table = "| function | when | caller |\n|---|---|---|\n";
        for (const simhost::FiredFunction& function : simhost::firedFunctions) {
            table += fmt::format("| `{}` | {} | {} |\n", function.name, cell(function.when), cell(function.caller));
        }
    }
    return table;
}

TEST(Docs, EveryTableOnTheReferencePagesIsTheCodesOwn) {
    // With the variable set, tables are written instead of compared.
    const bool write = std::getenv("PADWATCH_WRITE_DOCS") != nullptr;
    std::size_t tables = 0;
    for (const auto& entry : std::filesystem::directory_iterator(docs)) {
        if (entry.path().extension() != ".md") continue;
        const std::string page = testsupport::readText(entry.path());
        std::string rewritten;
        std::size_t at = 0;
        const std::string open = "<!-- table: ";
        const std::string close = "<!-- end table -->";
        // Each pass finds the next opening marker after the last table's closing marker.
        for (std::size_t start; (start = page.find(open, at)) != std::string::npos;) {
            const std::size_t nameEnd = page.find(" -->\n", start);
            // The closing marker is sought from the opening one, so a page whose first table lacks
            // its end cannot borrow a later table's end.
            const std::size_t end = page.find(close, start);
            ASSERT_NE(nameEnd, std::string::npos) << entry.path();
            ASSERT_NE(end, std::string::npos) << entry.path() << ": a table without its end";
            // The name is the text between "<!-- table: " and " -->", e.g. "pads".
            const std::string name = page.substr(start + open.size(), nameEnd - start - open.size());
            const std::string made = tableNamed(name);
            EXPECT_FALSE(made.empty()) << entry.path() << ": no table named " << name;
            // The table body starts after the 5 characters " -->\n" that close the name line.
            const std::size_t body = nameEnd + 5;
            if (!write) {
                EXPECT_EQ(page.substr(body, end - body), made) << entry.path() << ": table " << name;
            }
            // The page is copied up to the end of the name line, the made table follows, and `at`
            // moves to the closing marker so the marker and what follows are copied next.
            rewritten += page.substr(at, body - at) + made;
            at = end;
            ++tables;
        }
        rewritten += page.substr(at);
        // Binary mode keeps the "\n" line endings as made, and an unchanged page is not rewritten.
        if (write && rewritten != page) std::ofstream(entry.path(), std::ios::binary) << rewritten;
    }
    // A docs folder with no marked tables would otherwise pass without checking anything.
    EXPECT_GT(tables, 0U) << "no page under " << docs << " holds a table";
}

// The SDK's header states the goal locations a plugin reads: they are the world's.
TEST(Docs, TheSdkStatesTheWorldsGoalLocations) {
    const std::string header = testsupport::readText(std::filesystem::path(PROJECT_DIR) / "host" / "include" /
                                                     "pluginsdk" / "wrappers" / "actor.h");
    for (const int team : {0, 1}) {
        const Vector goal = simhost::goalLocation(team);
        const std::string stated =
            fmt::format("({}, {}{}, {}) for team {}", goal.X, goal.Y < 0 ? "−" : "", std::fabs(goal.Y), goal.Z, team);
        EXPECT_NE(header.find(stated), std::string::npos) << stated;
    }
}

}  // namespace
