// The Padwatch plugin object: counts down the respawn of the arena's six large
// boost pads over each pad. One object per module, owned by `instance`; the
// host reaches it through the exported record's instance pointer, as the plugin
// base, and its settings page by a checked cast to the SDK's settings-window
// interface (which SettingsWindowBase implements).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pluginsdk/pluginsdk.h"
#include "settings/SettingsWindowBase.h"

class Padwatch : public BakkesMod::Plugin::BakkesModPlugin, public SettingsWindowBase {
public:
    // Walks the pads in index order and starts the timer of the first one
    // within pickupRadius of the car.
    void onPickup(CarWrapper car);
    void resetTimers();

    // Frame callback: draws the whole seconds left over each pad in view.
    void drawCountdowns(CanvasWrapper canvas);
    // True when the pad lies within viewConeRadians of the line of sight; logs the angle.
    bool isInView(Vector forward, Vector cameraPosition, Vector padPosition);

    void DrawSettingsPanel() override;
    std::string GetPanelTitle() override;

    std::int32_t pickupRadius = 500;
    std::int32_t viewConeRadians = 0;
    std::vector<std::vector<float>> padLocations = {
        {3072.0F, 4096.0F, 73.0F}, {-3072.0F, 4096.0F, 73.0F}, {3584.0F, 0.0F, 73.0F},
        {-3584.0F, 0.0F, 73.0F},   {3072.0F, -4096.0F, 73.0F}, {-3072.0F, -4096.0F, 73.0F},
    };
    std::vector<float> pickupTimes = std::vector<float>(6, 0.0F);
    std::shared_ptr<bool> enabled = std::make_shared<bool>(false);
    std::shared_ptr<float> textScale = std::make_shared<float>(5.0F);

private:
    void onLoad() override;
};

// Builds a Vector from the first three elements of a pad position.
Vector toVector(std::vector<float> position);

// The module's owning pointer to the plugin object, and the host console used by logMessage.
extern std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> instance;
extern std::shared_ptr<CVarManagerWrapper> globalVarManager;
