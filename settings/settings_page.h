// The Padwatch settings page, drawn on the host's GUI context every GUI frame while the page is
// open: the plugin object's DrawSettingsPanel hands it the plugin's own variables.
#pragma once

#include <string>

#include "pluginsdk/pluginsdk.h"

inline const std::string settingsPageTitle = "Padwatch";

// Three controls, each reading its variable afresh and writing back only on a frame where the
// control changed.
void drawSettingsPage(CVarManagerWrapper& variables);
