/*
 * Draws the scene as a player's camera would see it into a cairo image, writes it as a PNG, and
 * tiles saved frames into a labelled contact sheet. Every world point takes the same path:
 * toCamera expresses it along the camera's forward, right and up axes, anything nearer than
 * nearPlane is clipped away, and toScreen divides by depth to land on pixels. line() and
 * fillPolygon only build or fill cairo's current path, so each draw function sets colour and
 * width, adds all its lines, and strokes once. renderFramePng paints back to front, so the
 * canvas's text lands over the world.
 */
#include "canvas/png_renderer.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <cairo.h>
#include <fmt/format.h>

namespace simhost {

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Depth, in world units, below which geometry is cut off. toScreen divides by depth, so a point at
// or behind the camera would land at infinity or be mirrored across the centre.
constexpr double nearPlane = 10.0;

// A point in the camera's frame: depth along forward, across along right, upward along up.
struct CameraPoint {
    double depth;
    double across;
    double upward;
};

// Subtracts the camera's location, then takes a dot product with each basis axis. When the basis
// vectors are unit length and at right angles, this gives the coordinates directly.
CameraPoint toCamera(const CameraBasis& basis, const CameraPose& camera, Vector v) {
    const Direction d{static_cast<double>(v.X) - camera.location.X, static_cast<double>(v.Y) - camera.location.Y,
                      static_cast<double>(v.Z) - camera.location.Z};
    auto dot = [](Direction a, Direction b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    return {dot(d, basis.forward), dot(d, basis.right), dot(d, basis.up)};
}

Vector2F toScreen(const CameraPose& camera, ScreenSize screen, CameraPoint p) {
    // fov is in degrees and covers the whole width, so fov·π/360 is half of it in radians. With
    // width 1280 and fov 90, focal is 640, and a point at depth 1000 and 100 across lands at x =
    // 640 + 64 = 704. upward is subtracted because screen y grows downward.
    const double focal = (screen.width / 2.0) / std::tan(camera.fov * std::numbers::pi / 360.0);
    return Vector2F{static_cast<float>(screen.width / 2.0 + focal * p.across / p.depth),
                    static_cast<float>(screen.height / 2.0 - focal * p.upward / p.depth)};
}

// Adds to the current path without stroking; a segment wholly behind the near plane adds nothing.
void line(cairo_t* cr, const CameraPose& camera, ScreenSize screen, Vector a, Vector b) {
    if (const auto segment = projectSegment(camera, screen, a, b)) {
        cairo_move_to(cr, segment->first.X, segment->first.Y);
        cairo_line_to(cr, segment->second.X, segment->second.Y);
    }
}

// The floor as one polygon, clipped to what lies in front of the camera.
void fillPolygon(cairo_t* cr, const CameraPose& camera, ScreenSize screen, const std::vector<Vector>& corners) {
    const CameraBasis basis = basisOf(camera.rotation);
    std::vector<CameraPoint> in;
    for (const Vector& corner : corners) in.push_back(toCamera(basis, camera, corner));
    std::vector<CameraPoint> kept;
    // Walks each edge once, closing from the last corner back to the first. It keeps corners in
    // front and inserts a corner where an edge crosses the plane: with a.depth 5 and b.depth 25, f
    // is 0.25, so the new corner sits a quarter of the way from a to b.
    for (std::size_t i = 0; i < in.size(); ++i) {
        const CameraPoint& a = in[i];
        const CameraPoint& b = in[(i + 1) % in.size()];
        if (a.depth >= nearPlane) kept.push_back(a);
        if ((a.depth >= nearPlane) != (b.depth >= nearPlane)) {
            const double f = (nearPlane - a.depth) / (b.depth - a.depth);
            kept.push_back({nearPlane, a.across + (b.across - a.across) * f, a.upward + (b.upward - a.upward) * f});
        }
    }
    // Fewer than three corners means the whole polygon is behind the camera, so there is nothing
    // to fill.
    if (kept.size() < 3) return;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const Vector2F p = toScreen(camera, screen, kept[i]);
        if (i == 0) {
            cairo_move_to(cr, p.X, p.Y);
        } else {
            cairo_line_to(cr, p.X, p.Y);
        }
    }
    cairo_close_path(cr);
    // cairo_fill also clears the path, so lines added afterwards start from an empty path.
    cairo_fill(cr);
}

void drawFloor(cairo_t* cr, const CameraPose& camera, ScreenSize screen) {
    cairo_set_source_rgb(cr, 0.10, 0.20, 0.12);
    // The field is 8192 by 10240 units, centred on the origin.
    fillPolygon(cr, camera, screen, {Vector{-4096, -5120, 0}, Vector{4096, -5120, 0}, Vector{4096, 5120, 0},
                                     Vector{-4096, 5120, 0}});
    cairo_set_source_rgb(cr, 0.22, 0.40, 0.25);
    cairo_set_line_width(cr, 1.0);
    // Grid lines every 512 units: 17 along y and 21 along x, all stroked together below.
    for (int x = -4096; x <= 4096; x += 512) line(cr, camera, screen, Vector{float(x), -5120, 0}, Vector{float(x), 5120, 0});
    for (int y = -5120; y <= 5120; y += 512) line(cr, camera, screen, Vector{-4096, float(y), 0}, Vector{4096, float(y), 0});
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 2.0);
    // The halfway line along y = 0, then the field's four edges.
    line(cr, camera, screen, Vector{-4096, 0, 0}, Vector{4096, 0, 0});
    const Vector field[4] = {{-4096, -5120, 0}, {4096, -5120, 0}, {4096, 5120, 0}, {-4096, 5120, 0}};
    for (int i = 0; i < 4; ++i) line(cr, camera, screen, field[i], field[(i + 1) % 4]);
    cairo_stroke(cr);
}

void drawPads(cairo_t* cr, const World& world, const CameraPose& camera, ScreenSize screen) {
    for (const Pad& pad : world.pads) {
        // A pad counts as available once the match clock reaches availableAt; until then it is
        // drawn grey and unfilled.
        const bool available = world.match.time >= pad.availableAt;
        constexpr int sides = 32;
        // The radius is at least 60 so a tiny pad still shows; the rim is a 32-sided polygon on
        // the floor.
        const float r = std::max(pad.radius, 60.0F);
        std::vector<Vector> rim;
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * std::numbers::pi * i / sides;
            rim.push_back(Vector{pad.location.X + r * float(std::cos(a)), pad.location.Y + r * float(std::sin(a)), 0});
        }
        if (available) {
            cairo_set_source_rgba(cr, 1.0, 0.62, 0.1, 0.35);
            fillPolygon(cr, camera, screen, rim);
        }
        // The rim's path is built after the fill, which consumed its own path, and is then stroked
        // in the colour chosen below.
        for (int i = 0; i < sides; ++i) line(cr, camera, screen, rim[i], rim[(i + 1) % sides]);
        if (available) {
            cairo_set_source_rgb(cr, 1.0, 0.62, 0.1);
            cairo_set_line_width(cr, 4.0);
        } else {
            cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
            cairo_set_line_width(cr, 2.0);
        }
        cairo_stroke(cr);
    }
}

void drawCars(cairo_t* cr, const World& world, const CameraPose& camera, ScreenSize screen) {
    cairo_set_source_rgb(cr, 0.3, 0.6, 1.0);
    cairo_set_line_width(cr, 2.0);
    for (const auto& car : world.cars()) {
        const Vector c = car->location();
        // An axis-aligned box 118 by 84 by 36, centred on the car in x and y, with its bottom 17
        // below the car's location; it does not turn with the car.
        const float hx = 59, hy = 42, h = 36;
        const Vector corners[8] = {{c.X - hx, c.Y - hy, c.Z - 17},     {c.X + hx, c.Y - hy, c.Z - 17},
                                   {c.X + hx, c.Y + hy, c.Z - 17},     {c.X - hx, c.Y + hy, c.Z - 17},
                                   {c.X - hx, c.Y - hy, c.Z - 17 + h}, {c.X + hx, c.Y - hy, c.Z - 17 + h},
                                   {c.X + hx, c.Y + hy, c.Z - 17 + h}, {c.X - hx, c.Y + hy, c.Z - 17 + h}};
        // Each pass draws one bottom edge, the top edge above it and the upright between them,
        // twelve edges in all.
        for (int i = 0; i < 4; ++i) {
            line(cr, camera, screen, corners[i], corners[(i + 1) % 4]);
            line(cr, camera, screen, corners[i + 4], corners[(i + 1) % 4 + 4]);
            line(cr, camera, screen, corners[i], corners[i + 4]);
        }
    }
    cairo_stroke(cr);
}

// Each character is stretched to fill its cell, so the picture shows the size the plugin asked for.
void drawText(cairo_t* cr, const DrawCall& call) {
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14.0);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_text_extents_t glyph;
    cairo_text_extents(cr, "0", &glyph);
    // The cell is 8 by 14 pixels at scale 1. If the font's "0" advances 8.4, stretchX is about
    // 0.95, squeezing it to 8.
    const double stretchX = glyph.x_advance > 0 ? 8.0 / glyph.x_advance : 1.0;
    const double stretchY = font.ascent + font.descent > 0 ? 14.0 / (font.ascent + font.descent) : 1.0;
    cairo_set_source_rgba(cr, call.color.R / 255.0, call.color.G / 255.0, call.color.B / 255.0, call.color.A / 255.0);
    cairo_save(cr);
    cairo_translate(cr, call.position.X, call.position.Y);
    // The plugin's scale multiplies the stretch. Both sit inside save/restore so the translation
    // and scale don't carry into later draws.
    cairo_scale(cr, call.scaleX * stretchX, call.scaleY * stretchY);
    // Starting on the baseline one ascent down puts the top of the text's cell at the call's
    // position.
    cairo_move_to(cr, 0, font.ascent);
    cairo_show_text(cr, call.text.c_str());
    cairo_restore(cr);
}

std::optional<std::string> writePng(cairo_surface_t* surface, const std::filesystem::path& file) {
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return fmt::format("cannot write {}: {}", file.string(), cairo_status_to_string(status));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<Vector2F, Vector2F>> projectSegment(const CameraPose& camera, ScreenSize screen, Vector a,
                                                            Vector b) {
    const CameraBasis basis = basisOf(camera.rotation);
    CameraPoint p = toCamera(basis, camera, a);
    CameraPoint q = toCamera(basis, camera, b);
    // When both ends are behind, there is nothing to draw. Otherwise only the behind end is moved
    // to the near plane along the segment; after the first clip p sits at nearPlane, so at most
    // one clip runs.
    if (p.depth < nearPlane && q.depth < nearPlane) return std::nullopt;
    auto clip = [](CameraPoint& behind, const CameraPoint& front) {
        const double f = (nearPlane - behind.depth) / (front.depth - behind.depth);
        behind = {nearPlane, behind.across + (front.across - behind.across) * f,
                  behind.upward + (front.upward - behind.upward) * f};
    };
    if (p.depth < nearPlane) clip(p, q);
    if (q.depth < nearPlane) clip(q, p);
    return std::make_pair(toScreen(camera, screen, p), toScreen(camera, screen, q));
}

std::optional<std::string> renderFramePng(const World& world, const RecordingCanvas& canvas,
                                          const std::filesystem::path& file) {
    const ScreenSize screen = canvas.screen();
    // RGB24 has no alpha channel; the surface is opaque and is painted first with the dark
    // background.
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, screen.width, screen.height),
                    cairo_surface_destroy);
    Context cr(cairo_create(surface.get()), cairo_destroy);
    cairo_set_source_rgb(cr.get(), 0.05, 0.07, 0.10);
    cairo_paint(cr.get());
    drawFloor(cr.get(), canvas.pose(), screen);
    drawPads(cr.get(), world, canvas.pose(), screen);
    drawCars(cr.get(), world, canvas.pose(), screen);
    // The canvas's draws use screen coordinates directly and are drawn last, so they sit over the
    // scene.
    for (const DrawCall& call : canvas.calls()) drawText(cr.get(), call);
    // Flushes so cairo's pending drawing is in the pixels before they are written out.
    cairo_surface_flush(surface.get());
    return writePng(surface.get(), file);
}

std::optional<std::string> writeContactSheet(const std::vector<std::filesystem::path>& frames,
                                             const std::vector<std::string>& labels, int columns,
                                             const std::filesystem::path& file) {
    if (frames.empty()) return "no frames to put on a contact sheet";
    constexpr int cellWidth = 480;
    constexpr int cellHeight = 270;
    constexpr int gap = 4;
    // Rounds up: 7 frames in 3 columns give 3 rows, making a sheet 3·484+4 = 1456 wide and 3·274+4
    // = 826 tall.
    const int rows = (static_cast<int>(frames.size()) + columns - 1) / columns;
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns * (cellWidth + gap) + gap,
                                             rows * (cellHeight + gap) + gap),
                  cairo_surface_destroy);
    Context cr(cairo_create(sheet.get()), cairo_destroy);
    cairo_set_source_rgb(cr.get(), 0.0, 0.0, 0.0);
    cairo_paint(cr.get());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Surface frame(cairo_image_surface_create_from_png(frames[i].c_str()), cairo_surface_destroy);
        if (cairo_surface_status(frame.get()) != CAIRO_STATUS_SUCCESS) {
            // One unreadable frame ends the sheet, and nothing is written.
            return fmt::format("cannot read {}", frames[i].string());
        }
        const double x = gap + static_cast<double>(i % columns) * (cellWidth + gap);
        const double y = gap + static_cast<double>(i / columns) * (cellHeight + gap);
        cairo_save(cr.get());
        cairo_translate(cr.get(), x, y);
        // Each frame is stretched to fill 480 by 270, whatever its own size and shape.
        cairo_scale(cr.get(), double(cellWidth) / cairo_image_surface_get_width(frame.get()),
                    double(cellHeight) / cairo_image_surface_get_height(frame.get()));
        cairo_set_source_surface(cr.get(), frame.get(), 0, 0);
        cairo_paint(cr.get());
        cairo_restore(cr.get());
        // Frames beyond the labels given go unlabelled.
        if (i < labels.size()) {
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr.get(), 16);
            cairo_move_to(cr.get(), x + 8, y + 22);
            cairo_show_text(cr.get(), labels[i].c_str());
        }
    }
    cairo_surface_flush(sheet.get());
    return writePng(sheet.get(), file);
}

}  // namespace simhost
