/*
 * Draws a run's timeline chart with cairo, either onto an SVG surface that writes the file itself
 * or onto an RGB24 image later passed to writeFramePng. Rows come first: up to maxPadRows pads
 * coloured per column by the state that column saw, then an overflow label, then one row per named
 * plugin marking the columns where it drew. Below them sit a time axis with second ticks,
 * per-column mark triangles and a legend. Each column is one pixel wide, starting at
 * TimelineLayout::left. Cairo errors are read once from the context and surface status at the end.
 */
#include "picture/timeline_drawing.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <cairo-svg.h>
#include <cairo.h>
#include <fmt/format.h>

#include "input/echo.h"
#include "picture/png_renderer.h"

namespace simhost {

namespace {

// Splits 0xRRGGBB into cairo's 0..1 channels; 0x15181F gives about 0.082, 0.094 and 0.122.
void setColour(cairo_t* cr, unsigned rgb) {
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The state a column shows when it saw several: drawing wins, then the pad being away.
PadState shown(unsigned char seen) {
    // seen is a bit set indexed by PadState values, and the first set bit in this order wins. For
    // example, a column with both the Away and Drawn bits shows Drawn, and one with none of these
    // bits shows Available.
    for (const PadState state : {PadState::Drawn, PadState::NoGameState, PadState::Away}) {
        if (seen & (1U << static_cast<unsigned>(state))) return state;
    }
    return PadState::Available;
}

// Text cairo can draw: a file name or a plugin's class name may hold any bytes, and cairo stops
// drawing at the first that is not UTF-8.
std::string drawable(std::string_view text) { return echoed(text, 120); }

// One rectangle per run of columns of one colour: a bar, not a comb of pixel-wide strips.
void fillRuns(cairo_t* cr, std::size_t row, std::size_t columns, const std::function<unsigned(std::size_t)>& colourAt) {
    // x jumps to the end of each run, so each column is covered by exactly one rectangle; colours
    // A A B give a 2-pixel rectangle and a 1-pixel one.
    for (std::size_t x = 0; x < columns;) {
        const unsigned colour = colourAt(x);
        std::size_t end = x + 1;
        while (end < columns && colourAt(end) == colour) ++end;
        setColour(cr, colour);
        cairo_rectangle(cr, TimelineLayout::left + static_cast<double>(x), TimelineLayout::rowTop(row),
                        static_cast<double>(end - x), TimelineLayout::rowHeight);
        cairo_fill(cr);
        x = end;
    }
}

}  // namespace

std::optional<std::string> writeTimelineChart(const std::filesystem::path& file, const TimelineData& data,
                                              const std::vector<std::string>& plugins) {
    TimelineLayout layout;
    layout.duration = data.duration;
    const std::vector<TimelineColumn>& columns = data.columns;
    const std::size_t padCount = data.padCount;
    // Pads beyond maxPadRows get no row of their own; one extra label row counts them instead.
    const std::size_t padRows = std::min(padCount, maxPadRows);
    const bool morePads = padCount > padRows;
    const std::size_t rows = padRows + (morePads ? 1 : 0) + plugins.size();
    // The 90 pixels under the last row hold the axis at +8, its tick labels, and the legend at
    // axis + 50.
    const int height = TimelineLayout::rowTop(rows) + 90;
    // The extension is compared exactly, so a file ending in ".SVG" gets a PNG image surface.
    const bool svg = file.extension() == ".svg";
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        svg ? cairo_svg_surface_create(file.c_str(), TimelineLayout::width, height)
            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, TimelineLayout::width, height),
        cairo_surface_destroy);
    // Declared after surface, so the context is released before the surface it draws on.
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    setColour(cr, 0x15181F);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    setColour(cr, 0xFFFFFF);
    cairo_set_font_size(cr, 18);
    cairo_move_to(cr, 20, 32);
    const std::string title = fmt::format("{}: {:g} s at {:g} fps", drawable(data.title), data.duration, data.fps);
    cairo_show_text(cr, title.c_str());

    cairo_set_font_size(cr, 13);
    const auto label = [&](std::size_t row, const std::string& text) {
        setColour(cr, 0xDDDDDD);
        cairo_move_to(cr, 20, TimelineLayout::rowMiddle(row) + 5);
        cairo_show_text(cr, text.c_str());
    };
    for (std::size_t pad = 0; pad < padRows; ++pad) {
        label(pad, fmt::format("pad {}", pad));
        fillRuns(cr, pad, columns.size(), [&](std::size_t x) {
            // A column that recorded fewer pads than this row counts as having seen nothing, which
            // shows as Available.
            const unsigned char seen = pad < columns[x].pads.size() ? columns[x].pads[pad] : 0;
            return padStateColours[static_cast<std::size_t>(shown(seen))];
        });
    }
    if (morePads) label(padRows, fmt::format("+{} more pads", padCount - padRows));
    for (std::size_t p = 0; p < plugins.size(); ++p) {
        // Plugin rows are the last plugins.size() rows, after the pad rows and any overflow row.
        const std::size_t row = rows - plugins.size() + p;
        label(row, drawable("plugin " + plugins[p]));
        fillRuns(cr, row, columns.size(), [&](std::size_t x) {
            const auto& drawers = columns[x].drawers;
            const bool drew = std::find(drawers.begin(), drawers.end(), plugins[p]) != drawers.end();
            return drew ? pluginRowColour : padStateColours[0];
        });
    }
    // The time axis, a tick a second (or fewer for long runs), and the marks on it.
    const int axis = TimelineLayout::rowTop(rows) + 8;
    setColour(cr, 0xBBBBBB);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, TimelineLayout::left, axis + 0.5);
    cairo_line_to(cr, TimelineLayout::left + TimelineLayout::plotWidth, axis + 0.5);
    cairo_stroke(cr);
    // Keeps the axis to at most 31 ticks using whole-second steps; a 95 s run gives ceil(95/30) =
    // 4, so ticks fall at 0, 4, …, 92. The 1e-9 keeps a tick that lands exactly on the duration
    // despite rounding.
    const double step = std::max(1.0, std::ceil(data.duration / 30.0));
    for (int tick = 0; tick * step <= data.duration + 1e-9 && tick <= 30; ++tick) {
        const double s = tick * step;
        const int x = layout.xOf(s);
        cairo_move_to(cr, x + 0.5, axis);
        cairo_line_to(cr, x + 0.5, axis + 6);
        cairo_stroke(cr);
        const std::string text = fmt::format("{:g}", s);
        // The label starts 4 pixels left of its tick so it sits roughly under it.
        cairo_move_to(cr, x - 4, axis + 20);
        cairo_show_text(cr, text.c_str());
    }
    for (std::size_t x = 0; x < columns.size(); ++x) {
        for (std::size_t kind = 0; kind < markStyles.size(); ++kind) {
            // marks is a bit set where bit kind selects markStyles[kind], so one column can carry
            // several triangles painted over one another in style order.
            if ((columns[x].marks & (1U << kind)) == 0) continue;
            setColour(cr, markStyles[kind].colour);
            const double at = TimelineLayout::left + static_cast<double>(x);
            // A downward triangle 10 pixels wide whose tip rests just above the axis line.
            cairo_move_to(cr, at, axis - 1);
            cairo_line_to(cr, at - 5, axis - 10);
            cairo_line_to(cr, at + 5, axis - 10);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
    // The legend: every colour and mark the chart can show.
    std::vector<std::pair<unsigned, const char*>> legend = {{padStateColours[1], "drawn over the pad"},
                                                            {padStateColours[2], "pad away (respawning)"},
                                                            {padStateColours[3], "no game state"},
                                                            {pluginRowColour, "plugin drew"}};
    for (const MarkStyle& style : markStyles) legend.emplace_back(style.colour, style.legend);
    double x = 20;
    const int y = axis + 50;
    for (const auto& [colour, text] : legend) {
        setColour(cr, colour);
        cairo_rectangle(cr, x, y - 10, 12, 12);
        cairo_fill(cr);
        setColour(cr, 0xDDDDDD);
        cairo_move_to(cr, x + 16, y);
        cairo_show_text(cr, text);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        // Each entry advances by the 16-pixel swatch and gap, the text's width, and 22 pixels of
        // space.
        x += 16 + extents.x_advance + 22;
    }
    // Cairo keeps the first error on the context, so this one check covers every drawing call
    // above.
    if (const cairo_status_t status = cairo_status(cr); status != CAIRO_STATUS_SUCCESS) {
        return fmt::format("{}: the chart could not be drawn: {}", file.string(), cairo_status_to_string(status));
    }
    // For PNG, the pixels are read while the context still exists. SVG instead needs the context
    // released and the surface finished so the file is completed, and only the surface status
    // shows write errors.
    if (!svg) return writeFramePng(imageOfSurface(surface.get()), file);
    context.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return fmt::format("{}: cannot be written: {}", file.string(),
                           cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    return std::nullopt;
}

}  // namespace simhost
