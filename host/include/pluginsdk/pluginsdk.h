// Everything a plugin needs from the host, in one include.
#pragma once

#include "pluginsdk/export.h"
#include "pluginsdk/plugin.h"
#include "pluginsdk/value_types.h"
#include "pluginsdk/wrappers/actor.h"
#include "pluginsdk/wrappers/camera.h"
#include "pluginsdk/wrappers/canvas.h"
#include "pluginsdk/wrappers/cvar.h"
#include "pluginsdk/wrappers/game.h"
