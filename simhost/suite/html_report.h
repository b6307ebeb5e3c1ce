// `simhost test --report DIR`: the suite as one HTML page, DIR/index.html,
// that needs nothing beside it and no network: every case with its verdict
// and time; for each failure what it said, the first frame whose draws differ
// drawn twice over its scene (the expected draws and the drawn ones, those
// that differ outlined) and the case's timeline, the pictures held in the page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "suite/junit_report.h"

namespace simhost {

struct ReportedCase {
    CaseOutcome outcome;
    // PNG files read into the page; a missing one is left out.
    std::optional<std::filesystem::path> expectedPicture;
    std::optional<std::filesystem::path> drawnPicture;
    std::optional<std::filesystem::path> timeline;
};

// Why the page could not be written, or nothing.
std::optional<std::string> writeHtmlReport(const std::filesystem::path& folder, const std::vector<ReportedCase>& cases);

}  // namespace simhost
