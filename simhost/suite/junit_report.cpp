/*
 * Writes a suite's outcomes as one JUnit XML file: a testsuites element and a single testsuite
 * element, both carrying the same totals, then a testcase for each case. Names and messages pass
 * through markupAttribute or markupText, so any bytes still give well-formed XML.
 */
#include "suite/junit_report.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "suite/markup_text.h"

namespace simhost {

std::optional<std::string> writeJunitReport(const std::filesystem::path& file, const std::vector<CaseOutcome>& cases) {
    std::size_t failures = 0;
    std::size_t errors = 0;
    double total = 0.0;
    for (const CaseOutcome& c : cases) {
        failures += c.verdict == Verdict::Failed ? 1 : 0;
        // Crashed, timeout and error verdicts count as errors. For example, Passed, Failed and
        // Crashed give tests=3 failures=1 errors=1.
        errors += c.verdict != Verdict::Failed && c.verdict != Verdict::Passed ? 1 : 0;
        total += c.seconds;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += fmt::format("<testsuites tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n", cases.size(),
                       failures, errors, total);
    xml += fmt::format("  <testsuite name=\"simhost\" tests=\"{}\" failures=\"{}\" errors=\"{}\" time=\"{:.3f}\">\n",
                       cases.size(), failures, errors, total);
    for (const CaseOutcome& c : cases) {
        xml += fmt::format("    <testcase classname=\"simhost\" name=\"{}\" time=\"{:.3f}\"", markupAttribute(c.name),
                           c.seconds);
        if (c.verdict == Verdict::Passed) {
            xml += "/>\n";
            continue;
        }
        // A difference is a failure; a crash, a hang or a scenario that cannot run is an error.
        const char* element = c.verdict == Verdict::Failed ? "failure" : "error";
        // An empty reason falls back to the verdict's word, so the message attribute carries that
        // word instead of nothing.
        const std::string message = c.reason.empty() ? suiteWord(c.verdict) : c.reason;
        xml +=
            fmt::format(">\n      <{} type=\"{}\" message=\"{}\">{}</{}>\n    </testcase>\n", element,
                        suiteWord(c.verdict), markupAttribute(message), markupText(message + "\n" + c.detail), element);
    }
    xml += "  </testsuite>\n</testsuites>\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << xml;
    out.close();
    // The stream's state after close covers a file that could not be opened as well as a failed
    // write or close.
    if (!out) return fmt::format("--junit: {}: cannot be written: {}", file.string(), std::strerror(errno));
    return std::nullopt;
}

}  // namespace simhost
