// Everything a plugin needs from the host, in one include. The headers, and what each holds:
//   pluginsdk/plugin.h                  the plugin base class (onLoad, onUnload), the module record and
//                                       PLUGINSDK_DEFINE_PLUGIN, the one line that exports a module
//   pluginsdk/export.h                  the export macros
//   pluginsdk/value_types.h             Vector, Rotator, Vector2F, LinearColor, ControllerInput
//   pluginsdk/wrappers/game.h           GameWrapper: hooks, drawables, timeouts, the match, the camera
//   pluginsdk/wrappers/actor.h          CarWrapper, BallWrapper, ServerWrapper: the match and what is in it
//   pluginsdk/wrappers/canvas.h         CanvasWrapper: projecting points and drawing text, lines and boxes
//   pluginsdk/wrappers/camera.h         CameraWrapper
//   pluginsdk/wrappers/cvar.h           CVarWrapper, CVarManagerWrapper: variables, commands, the console
//   pluginsdk/imgui_settings_window.h   a settings page (included on its own, with Dear ImGui 1.86)
//   pluginsdk/ball_prediction.h         the ball's flight ahead, by the host's physics (included on its
//                                       own, linked as pluginsdk::ball_prediction)
// Unless a declaration says otherwise: call it on the host's thread while the plugin is loaded
// (from another thread, or after unload, it throws std::logic_error and reads nothing); a handle
// says where it is declared how long it stays valid and whether it can be empty (it then tests
// false). Each declaration of the wrapper headers carries a tag line, [THREAD | LIFETIME | EMPTY]:
//   THREAD    host: the host's thread only (the one onLoad is called on); any: any thread, never throws
//   LIFETIME  what it returns or keeps: value (a plain value, the caller's to keep); call (a handle
//             valid during the host call it was made in: kept past it, it tests false and throws);
//             loaded (kept while the plugin is loaded); or as it says; - when it returns nothing
//   EMPTY     whether a handle it returns can be empty: maybe (test it first), never; - for no handle
// Plugins to start from: examples/hello_overlay, examples/match_hud, examples/practice_shot and
// examples/kickoff_drill (installed under share/pluginsdk/examples), or `simhost new-plugin NAME`.
#pragma once

#include "pluginsdk/export.h"
#include "pluginsdk/plugin.h"
#include "pluginsdk/value_types.h"
#include "pluginsdk/wrappers/actor.h"
#include "pluginsdk/wrappers/camera.h"
#include "pluginsdk/wrappers/canvas.h"
#include "pluginsdk/wrappers/cvar.h"
#include "pluginsdk/wrappers/game.h"
