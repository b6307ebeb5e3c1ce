// The timeline chart drawn, as PNG or SVG (cairo), in the renderer's back end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "render/timeline_chart.h"

namespace simhost {

// Draws the chart, as PNG or SVG by the file's extension, with a row per plugin in `plugins`. The
// reason when it cannot be drawn or written.
std::optional<std::string> writeTimelineChart(const std::filesystem::path& file, const TimelineData& data,
                                              const std::vector<std::string>& plugins);

}  // namespace simhost
