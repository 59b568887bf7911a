/*
 * Applies a level theme's colours to the shared materials, main camera and UI images, and supplies
 * battery materials by colour index. Init fills the two battery lists that the lookups read. A
 * level number is turned into a theme index by ThemeIndexForLevel, and DoChangeLevelTheme then
 * applies that entry.
 */
#include "presentation/ThemeHandler.h"

#include <string>

#include "engine/CameraRig.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "presentation/GUIHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"

namespace {
ThemeHandler::MaterialRef CopyWithTexture(const ThemeHandler::MaterialRef& original,
                                          const std::string& texture) {
    // A separate copy per look keeps one battery colour's texture from changing the original or
    // the other colours. With no original, a default material is the base.
    auto m = original ? std::make_shared<eng::Material>(*original) : std::make_shared<eng::Material>();
    m->texture = texture;
    return m;
}

ThemeHandler::MaterialRef At(const std::vector<ThemeHandler::MaterialRef>& list, int i) {
    // The sign is tested before the cast, since a negative index would become a huge size_t.
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}
}  // namespace

void ThemeHandler::Init() {
    // Both lists grow in step, so if they start empty, one colour index fits both.
    for (const BatteryTheme& look : BatteryThemesList) {
        NowBatteryBodyThemeMaterialsList.push_back(
            CopyWithTexture(OriginalBatteryBodyMaterial, look.BatteryBodyTexture));
        NowBatteryPlusCoverThemeMaterialsList.push_back(
            CopyWithTexture(OriginalBatteryPlusCoverMaterial, look.BatteryPlusCoverTexture));
    }
    BaseGameScript::Init();
}

int ThemeHandler::ThemeIndexForLevel(int level) {
    // Levels 1 to 5 give 0 and level 6 gives 1; level 16 gives 3, which wraps to theme 0. Widening
    // first keeps the subtraction from overflowing.
    long long q = (static_cast<long long>(level) - 1) / 5;
    // C++ remainders keep the sign, so 3 is added: level -4 gives q = -1, then 2.
    return static_cast<int>(((q % 3) + 3) % 3);
}

void ThemeHandler::DoChangeLevelTheme(int index) {
    if (index < 0 || index >= static_cast<int>(LevelsThemeStatsList.size())) {
        eng::Log::Error("ThemeHandler: no level theme " + std::to_string(index) + " (there are " +
                        std::to_string(LevelsThemeStatsList.size()) + ")");
        return;
    }
    const ThemeStats& t = LevelsThemeStatsList[static_cast<size_t>(index)];
    // Recorded only after the range check, so a rejected index leaves the previous theme in place.
    nowThemeIndex_ = index;
    if (PlayerMaterial) PlayerMaterial->color = t.PlayerColor;
    if (FloorMaterial) FloorMaterial->color = t.FloorColor;
    if (WallMaterial) WallMaterial->color = t.WallColor;
    if (eng::Camera* main = eng::FindMainCamera(eng::Engine::Current().scene()))
        main->backgroundColor = t.SkyColor;
    if (ObstacleMaterial) ObstacleMaterial->color = t.ObstacleColor;
    if (SkyGradientMaterial) {
        SkyGradientMaterial->SetColor("_TopColor", t.SkyGradientTopColor);
        SkyGradientMaterial->SetColor("_BottomColor", t.SkyGradientBottomColor);
    }
    GameSaver* gs = Registry::Saver();
    if (GUIHandler* gui = gs ? gs->GetGUIHandler() : nullptr) {
        gui->EnableLevelSlotColor = t.UILightColor;
        gui->DisableLevelSlotColor = t.UIDarkColor;
    }
    auto paint = [](const std::vector<eng::Handle<eng::Image>>& images, eng::Rgba c) {
        for (auto& h : images)
            if (auto* img = h.Get()) img->color = c;
    };
    paint(HomeBackgroundImagesList, t.UIMidColor);
    paint(GamingDarkBackgroundImagesList, t.UIDarkColor);
    paint(GamingLightBackgroundImagesList, t.UIMidColor);
}

ThemeHandler::MaterialRef ThemeHandler::BatteryBodyMaterial(int colorIndex) const {
    return At(NowBatteryBodyThemeMaterialsList, colorIndex);
}

ThemeHandler::MaterialRef ThemeHandler::BatteryPlusCoverMaterial(int colorIndex) const {
    return At(NowBatteryPlusCoverThemeMaterialsList, colorIndex);
}
