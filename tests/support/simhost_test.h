// A test that runs simhost as a process in a folder of its own (support/simhost_process.h), with
// the few helpers every such test wants: a file written there, a scenario of the repository's
// and a fixture module as one shell word.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/padwatch_host.h"
#include "support/simhost_process.h"

namespace testsupport {

class SimhostTest : public testing::Test {
protected:
    explicit SimhostTest(std::string prefix = "simhost_") : prefix(std::move(prefix)) {}

    std::filesystem::path work;

    void SetUp() override { work = freshTestFolder(prefix); }
    void TearDown() override { std::filesystem::remove_all(work); }

    SimhostOutcome run(const std::string& arguments, const std::string& environment = "") const {
        return runSimhost(work, arguments, environment);
    }
    std::filesystem::path file(const std::string& name, const std::string& text) const {
        std::ofstream(work / name, std::ios::binary) << text;
        return work / name;
    }
    static std::string scenario(const char* name) { return quoted(std::filesystem::path(SCENARIO_DIR) / name); }
    static std::string fixture(const char* name) { return quoted(fixtureModule(name)); }

private:
    std::string prefix;
};

}  // namespace testsupport
