// Console variables, commands, colours and the config file, without a plugin.
#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include <ostream>

#include <cmath>

#include <gtest/gtest.h>

#include "console/color_text.h"
#include "console/command_line.h"
#include "console/config_store.h"
#include "console/console.h"
#include "console/cvar_registry.h"
#include "support/padwatch_host.h"

namespace {

using pluginsdk::runtime::CVarDefinition;

// A colour-parsing case: the text, whether it should parse, and the channels expected when it
// does.
struct ColorCase {
    const char* text;
    bool valid;
    LinearColor color;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class ColorText : public testing::TestWithParam<ColorCase> {};

TEST_P(ColorText, Parses) {
    const auto parsed = simhost::parseColorText(GetParam().text);
    // For invalid cases, the empty colour is never read.
    ASSERT_EQ(parsed.has_value(), GetParam().valid);
    if (!parsed) return;
    EXPECT_EQ(parsed->R, GetParam().color.R);
    EXPECT_EQ(parsed->G, GetParam().color.G);
    EXPECT_EQ(parsed->B, GetParam().color.B);
    EXPECT_EQ(parsed->A, GetParam().color.A);
}

// Eight hex digits include alpha. Six digits default alpha to 255, and lower case is accepted:
// "#a0b0c0" gives 160, 176, 192, 255. A missing "#", seven digits, non-hex characters and the
// empty text are all refused.
INSTANTIATE_TEST_SUITE_P(Console, ColorText,
                         testing::Values(ColorCase{"#FFFF00FF", true, {255, 255, 0, 255}},
                                         ColorCase{"#10203040", true, {16, 32, 48, 64}},
                                         ColorCase{"#a0b0c0", true, {160, 176, 192, 255}},
                                         ColorCase{"FFFF00FF", false, {}}, ColorCase{"#FFFF00F", false, {}},
                                         ColorCase{"#GGFF00FF", false, {}}, ColorCase{"", false, {}}));

TEST(ColorText, FormatsRoundedAndClamped) {
    // 127.5 rounds to 128 (0x80), -3 clamps to 0, and 300 clamps to 255 (0xFF).
    EXPECT_EQ(simhost::formatColorText(LinearColor{255, 127.5F, -3, 300}), "#FF8000FF");
    EXPECT_EQ(simhost::formatColorText(LinearColor{16, 32, 48, 64}), "#10203040");
}

// Members are built in declaration order: console first, then config holding console, then
// registry holding both. Declaring them in another order would hand over objects not yet
// constructed.
class Variables : public testing::Test {
protected:
    simhost::Console console;
    simhost::ConfigStore config{console};
    simhost::CVarRegistry registry{console, config};
    // Only owner's address is used, as the token for registering and binding; its value is never
    // read.
    int owner = 0;

    std::shared_ptr<simhost::ConsoleVariable> add(const char* name, const char* value, bool bounded = false) {
        // When bounded is true, 1.0F and 10.0F become the limits the clamping test runs into.
        CVarDefinition definition{name, value, "", true, bounded, 1.0F, bounded, 10.0F, true};
        return registry.registerVariable(definition, &owner);
    }
    // Returns whether the command was accepted.
    bool run(const char* command) { return simhost::executeCommand(command, registry, console); }
};

TEST_F(Variables, WritesAreClampedAndReachBoundCells) {
    const auto scale = add("scale", "5", true);
    auto cell = std::make_shared<float>(0.0F);
    scale->bind(cell, &owner);
    EXPECT_EQ(*cell, 5.0F) << "binding writes the cell at once";
    // 12 is above the maximum of 10, so the cell gets 10, and the text shows "10" without
    // decimals.
    scale->set(12.0F);
    EXPECT_EQ(*cell, 10.0F);
    EXPECT_EQ(scale->text(), "10");
    // 0 is below the minimum of 1, so the value is raised to 1.
    scale->set(0);
    EXPECT_EQ(*cell, 1.0F);
    EXPECT_TRUE(run("scale 2.25"));
    EXPECT_EQ(*cell, 2.25F);
    // Unbinding uses the same owner token as the bind.
    scale->unbind(&owner);
    scale->set(3.0F);
    EXPECT_EQ(*cell, 2.25F) << "an unbound cell is left alone";
}

TEST_F(Variables, ColourReadsBackExactlyAsWritten) {
    const auto color = add("ui_color", "#FFFF00FF");
    // The value keeps its fractional channels, while the text rounds them: 127.5 to 0x80, 0.25 to
    // 0x00, 255 to 0xFF and 12.75 to 13 (0x0D).
    color->set(LinearColor{127.5F, 0.25F, 255, 12.75F});
    EXPECT_EQ(color->colorValue().R, 127.5F);
    EXPECT_EQ(color->colorValue().G, 0.25F);
    EXPECT_EQ(color->colorValue().A, 12.75F);
    EXPECT_EQ(color->text(), "#8000FF0D");
}

// Out of range, the value, its text and what the config gives back are one colour.
TEST_F(Variables, AColourOutOfRangeIsClampedAlike) {
    const auto color = add("ui_color", "#FFFF00FF");
    // NaN ends up as 0, like the negative channel, so the text reads "#FF0000FF".
    color->set(LinearColor{300.0F, -4.0F, std::nanf(""), 255.0F});
    EXPECT_EQ(color->colorValue().R, 255.0F);
    EXPECT_EQ(color->colorValue().G, 0.0F);
    EXPECT_EQ(color->colorValue().B, 0.0F);
    EXPECT_EQ(color->text(), "#FF0000FF");
    const auto reread = add("ui_color_copy", "#000000FF");
    // Feeding the text into a second variable gives back the same channels, so the clamped value
    // and its text agree.
    ASSERT_TRUE(run(("ui_color_copy " + color->text()).c_str()));
    EXPECT_EQ(reread->colorValue().R, color->colorValue().R);
    EXPECT_EQ(reread->colorValue().G, color->colorValue().G);
    EXPECT_EQ(reread->colorValue().B, color->colorValue().B);
}

TEST_F(Variables, RegisteringAnExistingNameReturnsTheSameVariable) {
    const auto first = add("scale", "5", true);
    first->set(7.0F);
    // The second registration's default of 9 and its unbounded flags are ignored, and the value
    // stays at 7.
    const auto second = add("scale", "9");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->floatValue(), 7.0F);
}

// A console-command case: the command, whether it is accepted, the variable's text afterwards and
// the console line expected.
struct CommandCase {
    const char* command;
    bool accepted;
    const char* valueAfter;
    const char* line;  // the console line it writes, if any
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << "\"" << c.command << "\""; }

class Commands : public Variables, public testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, SetPrintOrRefuse) {
    add("scale", "5", true);
    add("ui_color", "#FFFF00FF");
    add("words", "x");
    const CommandCase& c = GetParam();
    EXPECT_EQ(run(c.command), c.accepted);
    // The name is everything before the first space. In "  scale   4.5  ", the leading space gives
    // an empty name, so no variable is found and valueAfter is not checked for that case.
    const std::string name = std::string(c.command).substr(0, std::string(c.command).find(' '));
    if (const auto variable = registry.find(name)) {
        EXPECT_EQ(variable->text(), c.valueAfter);
    }
    // An empty line means the console must stay empty: a successful set writes nothing.
    if (c.line[0] == '\0') {
        EXPECT_TRUE(console.recentLines().empty());
    } else {
        ASSERT_EQ(console.recentLines().size(), 1U);
        EXPECT_EQ(console.recentLines().front().text(), c.line);
    }
}

// "1e99" is out of float range and is refused as not a number, not clamped to 10. A misspelt name
// close to a registered one gets a "did you mean" suggestion.
INSTANTIATE_TEST_SUITE_P(
    Console, Commands,
    testing::Values(
        CommandCase{"scale 3", true, "3", ""}, CommandCase{"  scale   4.5  ", true, "4.5", ""},
        CommandCase{"scale", true, "5", "scale = 5"},
        CommandCase{"scale big", false, "5", "error: scale: expected a number, found 'big'; value kept at 5"},
        CommandCase{"scale 1e99", false, "5", "error: scale: expected a number, found '1e99'; value kept at 5"},
        CommandCase{"ui_color #00FF00", true, "#00FF00FF", ""},
        CommandCase{"ui_color green", false, "#FFFF00FF",
                    "error: ui_color: expected a colour as #RRGGBBAA or #RRGGBB, found 'green'; value "
                    "kept at #FFFF00FF"},
        CommandCase{"volume 3", false, "", "error: unknown command or variable 'volume' in 'volume 3'"},
        CommandCase{"sclae 3", false, "",
                    "error: unknown command or variable 'sclae' in 'sclae 3'; did you mean 'scale'?"},
        // A value in double quotes is the text between them, spaces kept, with \" and \\ inside.
        CommandCase{R"(words "  a b  ")", true, "  a b  ", ""}, CommandCase{"words   a b  ", true, "a b", ""},
        CommandCase{R"(words "say \"hi\" \\ ok")", true, R"(say "hi" \ ok)", ""},
        CommandCase{R"(words "")", true, "", ""},
        CommandCase{R"(words "open)", false, "x",
                    R"(error: words: expected one value: the rest of the line, or one text in double quotes (closed), )"
                    R"(found '"open'; value kept at x)"},
        CommandCase{R"(words "a" b)", false, "x",
                    R"(error: words: expected one value: the rest of the line, or one text in double quotes (nothing )"
                    R"(after its closing quote), found '"a" b'; value kept at x)"}));

// A text made a console word reads back as itself, whatever it holds.
TEST(CommandWords, AWordMadeOfAnyTextSplitsBackToIt) {
    for (const std::string text :
         {"plain", "", "  a b  ", "tab\there", R"(q"uote)", R"(back\slash)", R"(\")", "\"", R"(end\)"}) {
        // commandWord quotes the text where needed, so splitting the whole line gives back exactly
        // three words.
        const std::vector<std::string> words = simhost::commandWords("notify " + simhost::commandWord(text) + " next");
        EXPECT_EQ(words, (std::vector<std::string>{"notify", text, "next"})) << text;
    }
    // An unclosed quote at the end still yields "open end" when splitting words, whereas setting a
    // variable refuses the same unclosed quote.
    EXPECT_EQ(simhost::commandWords(R"(  say "two words"  "open end)"),
              (std::vector<std::string>{"say", "two words", "open end"}));
}

class ConfigFile : public testing::Test {
protected:
    // folder is declared before path and so initialised first, which path needs.
    std::filesystem::path folder = testsupport::freshTestFolder("simhost_console_");
    std::filesystem::path path = folder / "simhost.cfg";
    simhost::Console console;
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Files in the folder besides the config: a save must leave no temporary behind.
    std::vector<std::string> strays() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path() != path) names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // Bytes as they are, line breaks included, on every system.
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string read() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(ConfigFile, BadLinesAreReportedByNumberAndGoodOnesStillApply) {
    write("scale 3\n\nthis-is-wrong 1\nui_color\n// a comment\nui_color #0000FFFF\n");
    simhost::ConfigStore config(console);
    config.open(path);
    EXPECT_EQ(config.saved("scale"), "3");
    EXPECT_EQ(config.saved("ui_color"), "#0000FFFF");
    ASSERT_EQ(console.recentLines().size(), 2U);
    EXPECT_EQ(console.recentLines()[0].text(), "error: " + path.string() +
                                                   ":3: expected a variable name of letters, digits and '_', found "
                                                   "'this-is-wrong 1'; line ignored, kept in the file");
    EXPECT_EQ(
        console.recentLines()[1].text(),
        "error: " + path.string() + ":4: expected 'name value', found 'ui_color'; line ignored, kept in the file");
}

TEST_F(ConfigFile, KeepsEntriesNobodyRegisteredAcrossASave) {
    write("other_plugin_value 12\nscale 3\n");
    simhost::ConfigStore config(console);
    config.open(path);
    // Only scale changes; other_plugin_value, which no variable registered, is written back as it
    // was.
    config.remember("scale", "4");
    ASSERT_TRUE(config.save());
    EXPECT_NE(read().find("other_plugin_value 12\n"), std::string::npos);
    EXPECT_NE(read().find("scale 4\n"), std::string::npos);
}

class InterruptedSave : public ConfigFile, public testing::WithParamInterface<simhost::AtomicWriteStep> {};

TEST_P(InterruptedSave, LeavesThePreviousFileIntact) {
    write("scale 3\n");
    simhost::ConfigStore config(console);
    config.open(path);
    config.remember("scale", "9");
    const simhost::AtomicWriteStep failAt = GetParam();
    // The predicate is asked at each step, and returning true fails that step. All four steps are
    // tried across the instances.
    EXPECT_FALSE(config.save([failAt](simhost::AtomicWriteStep step) { return step == failAt; }));
    EXPECT_EQ(read(), "scale 3\n");
    // gtest streams the message only on failure, so strays().front() is evaluated only when
    // strays() is not empty.
    EXPECT_TRUE(strays().empty()) << strays().front();
    ASSERT_EQ(console.errorCount(), 1U);
    EXPECT_NE(console.recentLines().back().text().find("previous file left as it was"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Console, InterruptedSave,
                         testing::Values(simhost::AtomicWriteStep::Open, simhost::AtomicWriteStep::Write,
                                         simhost::AtomicWriteStep::Sync, simhost::AtomicWriteStep::Rename));

TEST_F(ConfigFile, ASaveKeepsEveryOtherLineInPlaceAndLeavesAnUnchangedFileAlone) {
    // Holds a comment, two scale lines, a JSON line that is not an entry and a CRLF line.
    const std::string handWritten = "// mine: keep this\nscale 3\n{\"duration\": 1}\nui_color #0000FFFF\r\nscale 4\n";
    write(handWritten);
    simhost::ConfigStore config(console);
    // open yields an error message on refusal and nothing when the file is accepted.
    ASSERT_FALSE(config.open(path));
    const auto written = std::filesystem::last_write_time(path);
    ASSERT_TRUE(config.save());
    // The unchanged modification time shows that a save with nothing new does not rewrite the
    // file.
    EXPECT_EQ(std::filesystem::last_write_time(path), written) << "nothing changed, nothing written";
    config.remember("scale", "7");
    config.remember("ui_color", "#FF0000FF");
    config.remember("fresh", "1");
    ASSERT_TRUE(config.save());
    // The last of the duplicate scale lines becomes 7 while the first stays 3. ui_color keeps its
    // CRLF, and the new entry is appended at the end.
    EXPECT_EQ(read(), "// mine: keep this\nscale 3\n{\"duration\": 1}\nui_color #FF0000FF\r\nscale 7\nfresh 1\n");
    EXPECT_TRUE(strays().empty());
}

#if !defined(_WIN32)
// path is a link to real.cfg. After the save, the link is still a link, and its target holds the
// new text with mode 0600 kept.
TEST_F(ConfigFile, ASaveWritesThroughALinkAndKeepsTheFilesMode) {
    const auto target = folder / "real.cfg";
    std::ofstream(target) << "scale 3\n";
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The link target is relative, so it is read from folder.
    std::filesystem::create_symlink("real.cfg", path);
    simhost::ConfigStore config(console);
    ASSERT_FALSE(config.open(path));
    config.remember("scale", "9");
    ASSERT_TRUE(config.save());
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(testsupport::readText(target), "scale 9\n");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ConfigFile, AReadOnlyFileIsNotReplaced) {
    write("scale 3\n");
    // Mode 0440 leaves the file unwritable by its owner.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    simhost::ConfigStore config(console);
    ASSERT_FALSE(config.open(path));
    config.remember("scale", "9");
    EXPECT_FALSE(config.save());
    EXPECT_EQ(read(), "scale 3\n");
    EXPECT_EQ(console.recentLines().back().text(), "error: config not saved: " + path.string() +
                                                       " is read-only; not replaced; previous file left as it was");
    EXPECT_TRUE(strays().empty());
}

TEST_F(ConfigFile, SomethingThatIsNotARegularFileIsRefusedAtOpen) {
    simhost::ConfigStore config(console);
    // /dev/null is a device and folder is a directory, so both are refused, and path() stays
    // empty.
    EXPECT_EQ(config.open("/dev/null"), "/dev/null: expected a regular file for the config");
    EXPECT_EQ(config.open(folder), folder.string() + ": expected a regular file for the config");
    EXPECT_FALSE(config.path());
}

TEST_F(ConfigFile, ConcurrentSavesEachReplaceTheWholeFile) {
    // A temporary left by an earlier run. The final check expects it to be the only stray, so the
    // saves neither delete it nor leave any other file.
    std::ofstream(path.string() + ".tmp") << "left by a run that was killed";
    write("scale 1\n");
    constexpr int entries = 4000;  // large enough that a torn or shared temporary shows
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    // Each writer has its own Console and ConfigStore on the same path. Over 40 rounds, it sets
    // all 4000 values to its mark and the round, such as "a7", then saves.
    auto writer = [&](char mark) {
        simhost::Console own;
        simhost::ConfigStore config(own);
        config.open(path);
        for (int round = 0; round < 40; ++round) {
            for (int i = 0; i < entries; ++i)
                config.remember(fmt::format("value_{}", i), fmt::format("{}{}", mark, round));
            if (!config.save()) ++failures;
        }
    };
    // Each read is judged as it is made, so that nothing read is kept: one writer's whole file,
    // every value from the same save, nothing after the last line.
    std::size_t judged = 0;
    std::vector<std::string> torn;  // at most a few, as evidence
    std::thread reader([&] {
        while (!done) {
            const std::string text = testsupport::readText(path);
            std::istringstream lines(text);
            std::set<std::string> values;
            std::size_t count = 0;
            for (std::string line; std::getline(lines, line);) {
                if (!line.starts_with("value_")) continue;
                ++count;
                values.insert(line.substr(line.find(' ') + 1));
            }
            if (count == 0) continue;  // the first file, before either writer saved
            ++judged;
            // Whole means 4000 lines, one distinct value and a final newline. A mix of writers or
            // rounds gives more than one distinct value.
            const bool whole = count == std::size_t{entries} && values.size() == 1 && text.ends_with("\n");
            if (!whole && torn.size() < 3) torn.push_back(fmt::format("{} values, {} distinct", count, values.size()));
        }
    });
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    // done is set only after both writers finish, so the reader keeps judging for as long as saves
    // happen.
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    // As at the interrupted save, torn.front() is streamed only if torn is not empty.
    EXPECT_TRUE(torn.empty()) << torn.front();
    EXPECT_GT(judged, 0U) << "no read overlapped the saves: the test showed nothing";
    EXPECT_EQ(strays(), std::vector<std::string>{"simhost.cfg.tmp"}) << "only the killed run's file is left";
}

TEST_F(ConfigFile, AValueWithALineBreakIsRefusedSoEachVariableKeepsOneLine) {
    simhost::ConfigStore config(console);
    config.open(path);
    simhost::CVarRegistry registry(console, config);
    int owner = 0;
    registry.registerVariable({"motd", "hello", "", true, false, 0, false, 0, true}, &owner);
    registry.registerVariable({"scale", "5", "", true, true, 1, true, 10, true}, &owner);
    // Accepting this would put a second line, "scale 10", into the config; it is refused and motd
    // keeps "hello".
    EXPECT_FALSE(simhost::executeCommand("motd hi\nscale 10", registry, console));
    EXPECT_EQ(console.recentLines().back().text(),
              "error: motd: expected text without line breaks or other control characters, found 'hi\\nscale 10'; "
              "value kept at hello");
    EXPECT_TRUE(simhost::executeCommand("motd hi there", registry, console));
    ASSERT_TRUE(config.save());
    // A new file starts with a header line. scale is absent because it was registered but never
    // set.
    EXPECT_EQ(read(), "// simhost config: one 'name value' line per saved console variable\nmotd hi there\n");
}
#endif

TEST(ConsoleBuffer, StaysBoundedAndSinksSeeEveryLine) {
    // A capacity of 100 with 1000 lines logged: the sink sees all 1000, and the buffer keeps only
    // the last 100, "900" to "999".
    simhost::Console console(100);
    std::size_t seen = 0;
    console.addSink([&](simhost::LineKind, const std::string&) { ++seen; });
    for (int i = 0; i < 1000; ++i) console.log(std::to_string(i));
    EXPECT_EQ(seen, 1000U);
    ASSERT_EQ(console.recentLines().size(), 100U);
    EXPECT_EQ(console.recentLines().front().text(), "900");
    EXPECT_EQ(console.recentLines().back().text(), "999");
}

}  // namespace
