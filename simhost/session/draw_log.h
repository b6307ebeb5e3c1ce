// The JSON Lines draw log: one object per draw. Text rows have no "kind" (so
// logs from before shapes read the same); lines, boxes and fills carry one.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "canvas/recording_canvas.h"

namespace simhost {

// Each kind of row: its "kind" (a text row has none in the file), its keys in the order written,
// and what each holds; the writer, the reader of expected draws and the help take them from here.
struct DrawLogRow {
    DrawKind kind;
    const char* name;
    std::array<const char*, 8> keys;
    const char* meaning;
};

// A box and a fill are one shape, outlined or filled.
inline constexpr std::array<const char*, 8> boxKeys = {"frame", "t", "kind", "x", "y", "size", "color", "plugin"};

inline constexpr DrawLogRow drawLogRows[] = {
    {DrawKind::Text,
     "text",
     {"frame", "t", "text", "x", "y", "scale", "color", "plugin"},
     "a text at (x, y), scale [sx, sy]"},
    {DrawKind::Line,
     "line",
     {"frame", "t", "kind", "from", "to", "width", "color", "plugin"},
     "a line from [x, y] to [x, y], width in pixels"},
    {DrawKind::Box, "box", boxKeys, "a box's outline at (x, y), size [w, h]"},
    {DrawKind::Fill, "fill", boxKeys, "a filled box at (x, y), size [w, h]"},
};

const DrawLogRow& drawLogRow(DrawKind kind);
// The row of a "kind" value; null for a value no row has (a text row has no "kind" key).
const DrawLogRow* drawLogRowOfKind(std::string_view kind);
// Each row kind as a line of its keys, for a help text.
std::string drawLogRowsText();

// Appends {"frame":k,"t":t,"text":...,"x":...,"y":...,"scale":[sx,sy],"color":[r,g,b,a],"plugin":...}
// and a newline for a text;
// {"frame","t","kind":"line","from":[x,y],"to":[x,y],"width","color","plugin"} for a line;
// {"frame","t","kind":"box"|"fill","x","y","size":[w,h],"color","plugin"} for a box or a fill.
void appendDrawLogLine(std::string& out, std::size_t frame, double t, const DrawCall& call);

}  // namespace simhost
