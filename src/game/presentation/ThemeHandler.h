#pragma once
// Level themes and battery looks. A theme recolours the scene's shared materials (player, floor,
// walls, obstacles, sky), the main camera's background, the screen backgrounds and the home row's
// two slot colours; since the materials are shared, every object using them changes at once.
// The battery looks are built once: a body and a plus-cover material per battery colour.

#include <memory>
#include <vector>

#include "engine/Render.h"
#include "engine/Ui.h"
#include "presentation/ThemeTypes.h"
#include "puzzle/PuzzleViews.h"
#include "shell/BaseGameScript.h"

class ThemeHandler : public BaseGameScript, public PuzzleTheme {
    ENGINE_COMPONENT(ThemeHandler)
  public:
    using MaterialRef = std::shared_ptr<eng::Material>;

    MaterialRef PlayerMaterial, FloorMaterial, ObstacleMaterial, SkyGradientMaterial, WaterMaterial,
        WallMaterial;
    std::vector<ThemeStats> LevelsThemeStatsList;
    std::vector<BatteryTheme> BatteryThemesList;
    MaterialRef OriginalBatteryBodyMaterial;
    std::vector<MaterialRef> NowBatteryBodyThemeMaterialsList;
    MaterialRef OriginalBatteryPlusCoverMaterial;
    std::vector<MaterialRef> NowBatteryPlusCoverThemeMaterialsList;
    std::vector<eng::Handle<eng::Image>> HomeBackgroundImagesList;
    std::vector<eng::Handle<eng::Image>> GamingDarkBackgroundImagesList;
    std::vector<eng::Handle<eng::Image>> GamingLightBackgroundImagesList;

    // Builds the battery materials (appending to the lists), then the initialisation line.
    void Init() override;
    // Applies LevelsThemeStatsList[index]; an index outside the list is logged and ignored.
    void DoChangeLevelTheme(int index);
    // The theme a level plays in: the theme changes every five levels, cycling through three.
    static int ThemeIndexForLevel(int level);
    void DoChangeLevelThemeForLevel(int level) override { DoChangeLevelTheme(ThemeIndexForLevel(level)); }

    // The materials of battery colour `colorIndex`, or nullptr outside the lists.
    MaterialRef BatteryBodyMaterial(int colorIndex) const override;
    MaterialRef BatteryPlusCoverMaterial(int colorIndex) const override;
    int NowThemeIndex() const { return nowThemeIndex_; }

  private:
    int nowThemeIndex_ = -1;
};
