// Fuzzes the running plugin: the input is a script of host events (pickups
// anywhere, frames, resets, replays, game state on and off, console writes to
// the three variables, settings frames with mouse input, camera moves) played
// against the real Padwatch module. No exception may escape the plugin, and
// the timers must stay well formed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "canvas/recording_canvas.h"
#include "core/host.h"
#include "gui/gui_host.h"
#include "loader/dynamic_library.h"
#include "plugin/Padwatch.h"
#include "scenario/scenario_player.h"
#include "session/frame.h"

namespace {

class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    float coordinate() { return static_cast<float>(static_cast<std::int16_t>(byte() | (byte() << 8))) / 4.0F; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

const char* const values[] = {"0", "1", "-3", "5.5", "12", "nan", "#00FF00FF", "#12345678", "x", "1e30", ""};
const char* const variables[] = {"enable", "ui_color", "scale"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept open across inputs so each load is a cheap reopen of a mapped module.
    static simhost::DynamicLibrary keepMapped{PADWATCH_MODULE};
    simhost::Host host;
    // Refused console commands are error lines too; only an exception escaping the plugin is a fault.
    host.console().addSink([](simhost::LineKind kind, const std::string& line) {
        if (kind == simhost::LineKind::Error && line.starts_with("error: plugin ")) std::abort();
    });
    simhost::LoadedPlugin& plugin = host.loadPlugin(PADWATCH_MODULE);
    // One GUI for the whole run: building its font atlas costs more than an input.
    static simhost::GuiHost gui;
    gui.attach(plugin);
    simhost::RecordingCanvas canvas;
    simhost::Scenario handMoved;
    handMoved.autoPickups = false;  // the script's pickups are the only ones
    simhost::ScenarioPlayer player(host, handMoved);
    simhost::RunLogs noLogs(std::nullopt, std::nullopt);
    std::size_t frame = 0;
    simhost::Car& car = host.world().addCar("fuzz", Vector{});
    Script script(data, size);
    double t = 0.0;
    while (!script.done()) {
        switch (script.byte() % 9) {
            case 0:
                car.moveTo(Vector{script.coordinate(), script.coordinate(), script.coordinate()});
                host.fireEvent(simhost::pickupFunction, &car);
                break;
            case 1:
                t += script.byte() / 16.0;
                simhost::playFrame(player, simhost::FrameAt{frame++, t, simhost::ViewFrom::Caller}, canvas, noLogs,
                                   std::cerr);
                break;
            case 2:
                host.fireEvent(simhost::resetFunction);
                break;
            case 3:
                host.fireEvent(simhost::replayFunction);
                break;
            case 4:
                host.world().setGameStatePresent(!host.world().gameStatePresent());
                break;
            case 5: {
                const std::string command = std::string(variables[script.byte() % 3]) + " " +
                                            values[script.byte() % (sizeof values / sizeof *values)];
                host.executeCommand(command);
                break;
            }
            case 6: {
                simhost::GuiInput input;
                input.mouse = ImVec2(script.byte() * 2.0F, script.byte());
                input.mouseDown = (script.byte() & 1) != 0;
                input.ctrl = (script.byte() & 1) != 0;
                gui.frame(input);
                break;
            }
            case 7:
                host.world().camera().pose.location =
                    Vector{script.coordinate(), script.coordinate(), script.coordinate()};
                host.world().camera().pose.rotation =
                    Rotator{script.byte() * 256 - 32768, script.byte() * 256, script.byte() * 256};
                break;
            case 8:
                host.world().camera().pose.fov = static_cast<float>(script.byte());
                break;
        }
    }
    for (const float slot : static_cast<Padwatch&>(plugin.plugin()).pickupTimes) {
        if (!std::isfinite(slot)) std::abort();
    }
    gui.detach(plugin);
    return 0;
}
