// What Padwatch sets up when the host loads it, and what survives a restart.
#include <fstream>
#include <sstream>

#include <ostream>

#include <gtest/gtest.h>

#include "support/padwatch_host.h"

namespace {

// A config file in a folder of the running test's own, so that tests run side by side never share one.
std::filesystem::path freshConfig(const std::string& name, const std::string& contents) {
    // Each call gets a new folder, so one test's saved file never feeds another test's load.
    const auto path = testsupport::freshTestFolder("padwatch_config_") / (name + ".cfg");
    // Empty contents write no file at all, so the host loads with no config present; the temporary
    // stream closes and flushes before the path is returned.
    if (!contents.empty()) std::ofstream(path) << contents;
    return path;
}

// Expected registration of one console variable; hasMin and hasMax say whether min and max apply
// at all.
struct VariableCase {
    const char* name;
    const char* defaultValue;
    const char* description;
    bool hasMin;
    float min;
    bool hasMax;
    float max;
    bool persist;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const VariableCase& c, std::ostream* os) { *os << c.name; }

class RegisteredVariable : public testing::TestWithParam<VariableCase> {};

// A fresh host with no config must show the default both as the variable's current text and as its
// definition's default.
TEST_P(RegisteredVariable, HasItsDefaultBoundsAndPersistence) {
    testsupport::PadwatchHost padwatch;
    const VariableCase& expected = GetParam();
    const auto variable = padwatch.host.cvars().find(expected.name);
    ASSERT_NE(variable, nullptr);
    const auto& definition = variable->definition();
    EXPECT_EQ(variable->text(), expected.defaultValue);
    EXPECT_EQ(definition.defaultValue, expected.defaultValue);
    EXPECT_EQ(definition.description, expected.description);
    EXPECT_TRUE(definition.searchable);
    EXPECT_EQ(definition.hasMin, expected.hasMin);
    EXPECT_EQ(definition.min, expected.min);
    EXPECT_EQ(definition.hasMax, expected.hasMax);
    EXPECT_EQ(definition.max, expected.max);
    EXPECT_EQ(definition.persist, expected.persist);
}

// enable is bounded to 0..1 and not persisted, ui_color has no bounds and is persisted, and scale
// is bounded to 1..10 and persisted.
INSTANTIATE_TEST_SUITE_P(Padwatch, RegisteredVariable,
                         testing::Values(VariableCase{"enable", "0", "Enables the plugin", true, 0, true, 1, false},
                                         VariableCase{"ui_color", "#FFFF00FF", "color of background", false, 0, false,
                                                      0, true},
                                         VariableCase{"scale", "5", "scale of ui", true, 1, true, 10, true}),
                         testing::PrintToStringParamName());

// The plugin reads these values through pointers it dereferences, so console commands show up at
// once without a reload; 40 is over scale's max of 10 and is stored as 10.
TEST(PadwatchLoad, BindsTheCellsAndStartsDisabled) {
    testsupport::PadwatchHost padwatch;
    Padwatch& plugin = padwatch.padwatch();
    EXPECT_FALSE(*plugin.enabled);
    EXPECT_EQ(*plugin.textScale, 5.0F);
    padwatch.command("enable 1");
    padwatch.command("scale 7.5");
    EXPECT_TRUE(*plugin.enabled);
    EXPECT_EQ(*plugin.textScale, 7.5F);
    padwatch.command("scale 40");  // clamped by the registered bounds
    EXPECT_EQ(*plugin.textScale, 10.0F);
}

// The file's enable 1 has no effect because enable is not persisted. The inner block ends the
// host, which writes the config that is read afterwards.
TEST(PadwatchLoad, RestoresColourAndScaleButNeverEnable) {
    const auto config = freshConfig("restore", "enable 1\nui_color #102030FF\nscale 2.5\n");
    {
        testsupport::PadwatchHost padwatch(config);
        EXPECT_FALSE(*padwatch.padwatch().enabled);
        EXPECT_EQ(padwatch.host.cvars().find("enable")->text(), "0");
        EXPECT_EQ(padwatch.host.cvars().find("ui_color")->text(), "#102030FF");
        EXPECT_EQ(*padwatch.padwatch().textScale, 2.5F);
    }
    const auto saved = testsupport::readText(config);
    EXPECT_NE(saved.find("ui_color #102030FF\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("scale 2.5\n"), std::string::npos) << saved;
}

// The file starts absent. Ending the host writes the colour and scale changes but no enable line,
// and a second host loads scale 3 back while enable stays off.
TEST(PadwatchLoad, SavesChangesOnUnloadExceptEnable) {
    const auto config = freshConfig("save", "");
    {
        testsupport::PadwatchHost padwatch(config);
        padwatch.command("enable 1");
        padwatch.command("ui_color #00FF00FF");
        padwatch.command("scale 3");
    }
    const auto saved = testsupport::readText(config);
    EXPECT_NE(saved.find("ui_color #00FF00FF\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("scale 3\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("enable"), std::string::npos) << saved;

    testsupport::PadwatchHost again(config);
    EXPECT_EQ(*again.padwatch().textScale, 3.0F);
    EXPECT_FALSE(*again.padwatch().enabled);
}

// "scale lots" fails to parse: scale keeps its default of 5 and one error is logged, yet the
// following ui_color line still applies.
TEST(PadwatchLoad, BadSavedValueKeepsTheDefaultAndTheLine) {
    const auto config = freshConfig("bad", "scale lots\nui_color #00FF00FF\n");
    {
        testsupport::PadwatchHost padwatch(config);
        EXPECT_EQ(*padwatch.padwatch().textScale, 5.0F);
        EXPECT_EQ(padwatch.host.cvars().find("ui_color")->text(), "#00FF00FF");
        ASSERT_EQ(padwatch.host.console().errorCount(), 1U);
        EXPECT_NE(
            padwatch.host.console().recentLines().front().text().find("saved value 'lots' of scale is not a number"),
            std::string::npos);
    }
    // Nothing changed it, so the saved text is written back as it was.
    EXPECT_NE(testsupport::readText(config).find("scale lots\n"), std::string::npos);
}

}  // namespace
