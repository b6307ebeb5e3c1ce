/*
 * Builds the suite's single HTML page and writes it into a folder. writeHtmlReport counts passes
 * and writes a section for each case that did not pass, then the table of every case, then a
 * script that counts the pictures that displayed. Each picture is read from its PNG file by
 * picture, which base64-encodes the bytes into a data URL so the page needs no files beside it.
 * Unreadable or empty picture files are left out. Case names and messages go through markupText,
 * and the page reaches disk through writeFileAtomically.
 */
#include "suite/html_report.h"

#include <fmt/format.h>

#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/input_error.h"
#include "output/atomic_file.h"
#include "suite/markup_text.h"

namespace simhost {

namespace {

// Standard base64 with '=' padding: each 3 input bytes become 4 digits, and a short last group is
// padded. For example, with 4 bytes, i=0 gives 4 digits; at i=3 only byte 3 is real, so i+1 and
// i+2 are past the end and the output ends in '=='.
std::string base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // This is the exact output size, for example (4+2)/3*4 = 8 for 4 bytes.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto byte = [&](std::size_t at) {
            // Bytes past the end read as zero so the last group can still be built; the padding
            // below hides their digits.
            return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0U;
        };
        const unsigned group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += digits[group >> 18 & 63];
        out += digits[group >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return out;
}

// The picture as an img element holding its own bytes; nothing when the file cannot be read.
std::string picture(const std::optional<std::filesystem::path>& file, const char* what, const char* css) {
    if (!file) return {};
    std::string bytes;
    try {
        // An InputError from the bounded read, whatever its cause, drops only this picture, not
        // the page.
        bytes = readBoundedFile(*file);
    } catch (const InputError&) {
        return {};
    }
    // An empty file would give an img with no data, so it is left out like an unreadable one.
    if (bytes.empty()) return {};
    return fmt::format(
        R"(<figure><img class="{}" alt="{}" src="data:image/png;base64,{}"><figcaption>{}</figcaption></figure>)", css,
        what, base64(bytes), what);
}

constexpr const char* style = R"(
body { font: 14px/1.4 system-ui, sans-serif; margin: 2em; background: #14181f; color: #e6e6e6; }
table { border-collapse: collapse; }
td, th { padding: 2px 12px; text-align: left; }
.PASS td:first-child { color: #3cc864; }
.FAIL td:first-child, .CRASH td:first-child, .TIMEOUT td:first-child, .ERROR td:first-child { color: #f05050; }
section { margin-top: 2em; border-top: 1px solid #444; }
pre { background: #0c0e12; padding: 8px; overflow-x: auto; }
.pair { display: flex; gap: 12px; }
.pair figure { flex: 1; min-width: 0; }
.pair img, img.timeline { width: 100%; }
figure { margin: 0; }
a { color: #60c0ff; }
)";

// Marks each picture as shown or not and says how many were, for the reader and for whatever loads the page.
constexpr const char* script = R"js(
window.addEventListener("load", () => {
  const pictures = Array.from(document.images);
  let shown = 0;
  for (const img of pictures) {
    const ok = img.complete && img.naturalWidth > 0;
    img.dataset.shown = ok ? "yes" : "no";
    if (ok) shown += 1; else img.insertAdjacentText("afterend", "(this picture could not be shown)");
  }
  document.getElementById("pictures").textContent = shown + " of " + pictures.length + " pictures shown";
});
)js";

}  // namespace

std::optional<std::string> writeHtmlReport(const std::filesystem::path& folder,
                                           const std::vector<ReportedCase>& cases) {
    std::size_t passed = 0;
    // Everything that is not Passed counts as failed in the summary, including crashes, timeouts
    // and errors.
    for (const ReportedCase& c : cases) passed += c.outcome.verdict == Verdict::Passed ? 1 : 0;
    const std::string summary = fmt::format("{} passed, {} failed", passed, cases.size() - passed);
    std::string page = fmt::format(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>simhost test: {}</title>\n"
        "<style>{}</style>\n</head>\n<body>\n<h1>{}</h1>\n<p id=\"pictures\"></p>\n",
        summary, style, summary);
    // The failures first, each with its pictures; then every case.
    std::string table = "<h2>Every case</h2>\n<table>\n<tr><th>verdict</th><th>case</th><th>time</th></tr>\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CaseOutcome& c = cases[i].outcome;
        const std::string name = markupText(terminalLine(c.name));
        // Only rows that did not pass link, to the section id case-N, where N is the 1-based place
        // in cases; this is the same number the sections below use.
        const std::string shown =
            c.verdict == Verdict::Passed ? name : fmt::format("<a href=\"#case-{}\">{}</a>", i + 1, name);
        table +=
            fmt::format("<tr class=\"case {}\" data-verdict=\"{}\"><td>{}</td><td>{}</td><td>{:.0f} ms</td></tr>\n",
                        suiteWord(c.verdict), suiteWord(c.verdict), suiteWord(c.verdict), shown, c.seconds * 1000);
    }
    table += "</table>\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ReportedCase& c = cases[i];
        if (c.outcome.verdict == Verdict::Passed) continue;
        page += fmt::format("<section class=\"failure\" id=\"case-{}\">\n<h2>{} {}</h2>\n<pre>{}</pre>\n", i + 1,
                            suiteWord(c.outcome.verdict), markupText(terminalLine(c.outcome.name)),
                            markupText(c.outcome.reason + "\n" + c.outcome.detail));
        const std::string expected = picture(c.expectedPicture, "expected draws", "expected");
        const std::string drawn = picture(c.drawnPicture, "drawn", "drawn");
        // The expected and drawn pictures share a flex row only when at least one of them exists.
        if (!expected.empty() || !drawn.empty()) page += "<div class=\"pair\">" + expected + drawn + "</div>\n";
        page += picture(c.timeline, "timeline", "timeline");
        page += "\n</section>\n";
    }
    // The table goes after every failure section, then the script, which fills the p#pictures
    // placeholder once the page loads.
    page += table + fmt::format("<script>{}</script>\n</body>\n</html>\n", script);
    std::error_code error;
    // create_directories reports no error for a folder that already exists.
    std::filesystem::create_directories(folder, error);
    if (error) return fmt::format("--report: {}: cannot create the folder: {}", folder.string(), error.message());
    if (const auto failed = writeFileAtomically(folder / "index.html", page)) return "--report: " + *failed;
    return std::nullopt;
}

}  // namespace simhost
