/*
 * Draws a frame into an RGB24 pixel buffer with cairo, and writes such buffers as PNG files with
 * libpng. renderDrawsImage paints the background, then the world's scene layers seen from the
 * canvas pose, then the plugin's recorded draw calls, then red outlines around chosen calls, each
 * over the last. imageOfSurface copies any cairo image surface into the same buffer layout, which
 * is how writeContactSheet turns the frame PNGs it reads back and scales into a grid into one more
 * PNG.
 */
#include "picture/png_renderer.h"

#include "canvas/projection.h"
#include "render/scene_geometry.h"

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include <cairo.h>
#include <fmt/format.h>
#include <png.h>

namespace simhost {

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void drawLayer(cairo_t* cr, const SceneLayer& layer) {
    cairo_set_source_rgba(cr, layer.color.r, layer.color.g, layer.color.b, layer.color.a);
    // Each polygon is its own path and is filled at once, so overlapping polygons of a layer are
    // painted over each other.
    for (const auto& polygon : layer.polygons) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            if (i == 0) {
                cairo_move_to(cr, polygon[i].X, polygon[i].Y);
            } else {
                cairo_line_to(cr, polygon[i].X, polygon[i].Y);
            }
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    if (layer.segments.empty()) return;
    cairo_set_line_width(cr, layer.lineWidth);
    // All segments go into one path and are stroked once, in the layer's colour and width.
    for (const auto& [a, b] : layer.segments) {
        cairo_move_to(cr, a.X, a.Y);
        cairo_line_to(cr, b.X, b.Y);
    }
    cairo_stroke(cr);
}

// Each character is stretched to fill its cell, so the picture shows the size the plugin asked for.
void drawText(cairo_t* cr, const DrawCall& call) {
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, textCellHeight);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_text_extents_t glyph;
    cairo_text_extents(cr, "0", &glyph);
    // Scales the advance of "0" to 8 units: a font whose "0" advances 6 gets a stretch of 8/6,
    // about 1.33; a zero advance leaves the text unstretched.
    const double stretchX = glyph.x_advance > 0 ? 8.0 / glyph.x_advance : 1.0;
    // Likewise maps the font's full height, ascent plus descent, onto textCellHeight.
    const double stretchY = font.ascent + font.descent > 0 ? textCellHeight / (font.ascent + font.descent) : 1.0;
    cairo_set_source_rgba(cr, call.color.R / 255.0, call.color.G / 255.0, call.color.B / 255.0, call.color.A / 255.0);
    // cairo_restore undoes the translate and scale so they do not reach the next call.
    cairo_save(cr);
    cairo_translate(cr, call.position.X, call.position.Y);
    cairo_scale(cr, call.scaleX * stretchX, call.scaleY * stretchY);
    // Starting one ascent down puts the top of the text, not its baseline, at the call's position.
    cairo_move_to(cr, 0, font.ascent);
    cairo_show_text(cr, call.text.c_str());
    cairo_restore(cr);
}

// A plugin's line or box, in its colour; boxes outlined one pixel wide, on pixel centres so they stay sharp.
void drawShape(cairo_t* cr, const DrawCall& call) {
    cairo_set_source_rgba(cr, call.color.R / 255.0, call.color.G / 255.0, call.color.B / 255.0, call.color.A / 255.0);
    switch (call.kind) {
        case DrawKind::Text:
            drawText(cr, call);
            return;
        case DrawKind::Line:
            cairo_set_line_width(cr, call.width);
            cairo_move_to(cr, call.position.X, call.position.Y);
            cairo_line_to(cr, call.end.X, call.end.Y);
            cairo_stroke(cr);
            return;
        case DrawKind::Box:
            cairo_set_line_width(cr, 1.0);
            // A box at (10, 10) of size 20 gives a rectangle from 10.5 to 29.5, whose one-pixel
            // stroke covers pixels 10 through 29: exactly the box's 20.
            cairo_rectangle(cr, call.position.X + 0.5, call.position.Y + 0.5, call.size.X - 1.0, call.size.Y - 1.0);
            cairo_stroke(cr);
            return;
        case DrawKind::Fill:
            // A fill covers the full rectangle, with no half-pixel shift.
            cairo_rectangle(cr, call.position.X, call.position.Y, call.size.X, call.size.Y);
            cairo_fill(cr);
            return;
    }
}

}  // namespace

FrameImage imageOfSurface(cairo_surface_t* surface) {
    // Flushing first makes any drawing cairo still holds reach the data before it is copied.
    cairo_surface_flush(surface);
    FrameImage image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    image.stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The copy is stride times height bytes; a surface with no data leaves the pixels empty while
    // width and height are still set.
    if (data != nullptr) image.pixels.assign(data, data + static_cast<std::size_t>(image.stride) * image.height);
    return image;
}

FrameImage renderFrameImage(const World& world, const RecordingCanvas& canvas) {
    // The same drawing with no outlines: an empty flag list outlines nothing.
    return renderDrawsImage(world, canvas, canvas.calls(), {});
}

FrameImage renderDrawsImage(const World& world, const RecordingCanvas& canvas, const std::vector<DrawCall>& calls,
                            const std::vector<bool>& outlined) {
    const ScreenSize screen = canvas.screen();
    FrameImage image;
    image.width = screen.width;
    image.height = screen.height;
    // Cairo's own stride for this width, so that the surface can take this buffer as its data.
    image.stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, screen.width);
    image.pixels.resize(static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(image.height));
    // Drawn straight into the image's own buffer.
    Surface surface(cairo_image_surface_create_for_data(image.pixels.data(), CAIRO_FORMAT_RGB24, image.width,
                                                        image.height, image.stride),
                    cairo_surface_destroy);
    Context cr(cairo_create(surface.get()), cairo_destroy);
    cairo_set_source_rgb(cr.get(), sceneBackground.r, sceneBackground.g, sceneBackground.b);
    cairo_paint(cr.get());
    // Later draws cover earlier ones: the scene lies under the plugin's draws, and the outlines
    // lie on top of both.
    for (const SceneLayer& layer : sceneGeometry(world, canvas.pose(), screen)) drawLayer(cr.get(), layer);
    for (const DrawCall& call : calls) drawShape(cr.get(), call);
    // The outline stands a few pixels off the draw, so that it hides none of it.
    constexpr double margin = 4.0;
    cairo_set_source_rgb(cr.get(), 1.0, 0.15, 0.15);
    cairo_set_line_width(cr.get(), 2.0);
    // outlined runs parallel to calls; a shorter list leaves the remaining calls without an
    // outline.
    for (std::size_t i = 0; i < calls.size() && i < outlined.size(); ++i) {
        if (!outlined[i]) continue;
        const DrawBounds bounds = boundsOf(calls[i]);
        // Bounds from (10, 10) to (30, 20) give an outline from (6, 6), 28 by 18.
        cairo_rectangle(cr.get(), bounds.min.X - margin, bounds.min.Y - margin,
                        bounds.max.X - bounds.min.X + 2 * margin, bounds.max.Y - bounds.min.Y + 2 * margin);
        cairo_stroke(cr.get());
    }
    // The drawing must be in image.pixels before the surface is destroyed and the image returned.
    cairo_surface_flush(surface.get());
    return image;
}

// Frames are many and looked at once: written with zlib's fastest level and one fixed row filter,
// several times quicker than the default for files somewhat larger.
std::optional<std::string> writeFramePng(const FrameImage& image, const std::filesystem::path& file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return fmt::format("cannot write {}: {}", file.string(), std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any error while writing, and this branch frees its structures,
    // closes the file and reports a failure without a system reason.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return fmt::format("cannot write {}", file.string());
    }
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // The pixels are blue, green, red and a filler byte, as cairo keeps them.
    png_set_bgr(png);
    // With the filler after the colour, libpng drops each row's fourth byte and writes three bytes
    // a pixel.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < image.height; ++y) {
        // Rows start stride bytes apart, which may be more than four bytes a pixel.
        png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes are written at close, so a full disk may show only here.
    if (std::fclose(out) != 0) return fmt::format("cannot write {}: {}", file.string(), std::strerror(errno));
    return std::nullopt;
}

std::optional<std::string> renderFramePng(const World& world, const RecordingCanvas& canvas,
                                          const std::filesystem::path& file) {
    return writeFramePng(renderFrameImage(world, canvas), file);
}

std::optional<std::string> writeContactSheet(const std::vector<std::filesystem::path>& frames,
                                             const std::vector<std::string>& labels, int columns,
                                             const std::filesystem::path& file) {
    if (frames.empty()) return "no frames to put on a contact sheet";
    constexpr int cellWidth = 480;
    constexpr int cellHeight = 270;
    constexpr int gap = 4;
    // Rows are rounded up: 10 frames in 4 columns make 3 rows, and a sheet of 4 × 484 + 4 = 1940
    // by 3 × 274 + 4 = 826 pixels.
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
            // An unreadable frame ends the sheet with nothing written.
            return fmt::format("cannot read {}", frames[i].string());
        }
        // Frame 5 in 4 columns sits in column 1, row 1, at (488, 278).
        const double x = gap + static_cast<double>(i % columns) * (cellWidth + gap);
        const double y = gap + static_cast<double>(i / columns) * (cellHeight + gap);
        cairo_save(cr.get());
        cairo_translate(cr.get(), x, y);
        // Each frame is stretched to fill its 480 by 270 cell, whatever its own proportions.
        cairo_scale(cr.get(), double(cellWidth) / cairo_image_surface_get_width(frame.get()),
                    double(cellHeight) / cairo_image_surface_get_height(frame.get()));
        cairo_set_source_surface(cr.get(), frame.get(), 0, 0);
        cairo_paint(cr.get());
        cairo_restore(cr.get());
        // Only frames with a label at the same index get one, in white, with its baseline 22
        // pixels into the cell.
        if (i < labels.size()) {
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr.get(), 16);
            cairo_move_to(cr.get(), x + 8, y + 22);
            cairo_show_text(cr.get(), labels[i].c_str());
        }
    }
    // The sheet goes through the same PNG writer as a frame.
    return writeFramePng(imageOfSurface(sheet.get()), file);
}

}  // namespace simhost
