// The plugin object's side of its settings page: the title the host shows, and the page drawn
// with the object's own variables (settings/settings_page.h).
#include "plugin/Padwatch.h"
#include "settings/settings_page.h"

std::string Padwatch::GetPanelTitle() { return settingsPageTitle; }

void Padwatch::DrawSettingsPanel() { drawSettingsPage(*varManager); }
