#include "scene/StartupScene.h"

#include <memory>
#include <optional>

#include "economy/AdHandler.h"
#include "economy/MergeHandler.h"
#include "economy/ShopHandler.h"
#include "economy/UpgradeHandler.h"
#include "engine/Audio.h"
#include "engine/Ui.h"
#include "presentation/AudiosHandler.h"
#include "presentation/BatteryArt.h"
#include "presentation/CameraHandler.h"
#include "presentation/GUIHandler.h"
#include "presentation/GoalArt.h"
#include "presentation/IconArt.h"
#include "presentation/IdleHint.h"
#include "presentation/ThemeHandler.h"
#include "puzzle/LevelManager.h"
#include "puzzle/LevelSaver.h"
#include "puzzle/PlayerManager.h"
#include "puzzle/PlayerSaver.h"
#include "puzzle/TargetManager.h"
#include "puzzle/TargetSaver.h"
#include "scene/Autoplay.h"
#include "scene/BoardTemplates.h"
#include "scene/EconomyScreens.h"
#include "scene/GameScreens.h"
#include "scene/JoystickScene.h"
#include "scene/SceneKit.h"
#include "scene/Sounds.h"
#include "scene/UiKit.h"
#include "shell/EventHandler.h"
#include "shell/GameHandler.h"
#include "shell/GameManager.h"
#include "shell/GameSaver.h"
#include "shell/UpdateHandler.h"
#include "tech/BackdoorHandler.h"
#include "tech/TechHandler.h"

namespace scene {

namespace {
eng::RectTransform* AddRect(eng::GameObject* o, eng::Vec2 size, eng::Vec3 anchored) {
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->sizeDelta = size;
    rt->SetAnchoredPosition3D(anchored);
    return rt;
}

void BuildDebugMenu(eng::Scene& s, eng::GameObject* canvas, BackdoorHandler* menu) {
    using L = DebugMenuLayout;
    // The menu button carries the page list with it: closed, both sit past the right edge with
    // only the button's tab showing; open, the button slides left and the pages come into view.
    eng::GameObject* button = s.CreateObject("Backdoor Menu Button", canvas);
    AddRect(button, L::kMenuButtonSize, {menu->originalMenuButtonPositionX, L::kMenuButtonY, 0});
    auto* img = button->AddComponent<eng::Image>();
    img->color = {0.15f, 0.15f, 0.18f, 0.85f};
    AddGearIcon(s, button);
    eng::Handle<BackdoorHandler> h = menu;
    button->AddComponent<eng::Button>()->onClick = [h] {
        if (auto* m = h.Get()) m->DoToggleMenu();
    };

    // The menu slides the page list between x 0 and -650 in its parent; the panel between the
    // button and the list places that whole range.
    eng::GameObject* panel = s.CreateObject("Backdoor Menu Panel", button);
    AddRect(panel, {0, 0}, L::kPanelPosition);
    eng::GameObject* pages = s.CreateObject("Backdoor Pages List", panel);
    AddRect(pages, {0, 0}, {0, 0, 0});

    // The log stays in place while the pages slide, on a dark backdrop of its own so it reads over
    // whatever the game shows behind it.
    eng::GameObject* backdrop = s.CreateObject("Backdoor Log Backdrop", panel);
    AddRect(backdrop, {L::kLogTextSize.x + 30, L::kLogTextSize.y + 30}, L::kLogTextPosition);
    auto* shade = backdrop->AddComponent<eng::Image>();
    shade->sprite = "rect";
    shade->color = {0.05f, 0.06f, 0.1f, 0.8f};
    shade->raycastTarget = false;
    eng::GameObject* log = s.CreateObject("Backdoor Log Text", panel);
    AddRect(log, L::kLogTextSize, L::kLogTextPosition);
    auto* text = log->AddComponent<eng::Text>();
    text->fontSize = L::kLogFontSize;
    text->color = {0.85f, 0.87f, 0.92f, 1};  // light on the dark backdrop
    text->alignment = eng::TextAnchor::LowerLeft;

    menu->MenuButtonObj = button;
    menu->PagesListObj = pages;
    menu->LogText = text;
}

// Where the finger's ray lands: a level sheet through the middle of the batteries, wide enough
// for every board. Seen through the tilted camera, a point on it is right where the battery above
// it is drawn, so the finger's pointer meets the base the player sees under the finger; the floor
// lower down would put it a good part of a base behind. It is only something to land on: nothing
// draws it.
void BuildTouchPlane(eng::Scene& s) {
    constexpr float kSide = 400, kThickness = 0.02f;
    eng::GameObject* plane = s.CreateObject("Touch Plane");
    plane->SetLayer(BoardLayout::kGroundLayer);
    // The top face is at the batteries' height (a base's origin is its battery's middle).
    plane->SetPosition({CameraLayout::kBoardCentre.x, -kThickness / 2, CameraLayout::kBoardCentre.z});
    auto* collider = plane->AddComponent<eng::BoxCollider>();
    collider->size = {kSide, kThickness, kSide};
}

// The board's templates and materials, the finger pointer, and the player and target spawners.
void BuildBoard(eng::Scene& s, GameSaver* saver, const Screens& screens) {
    LevelSaver* levels = saver->LevelSaver.Get();
    BoardMaterials materials;
    materials.wall = screens.theme->WallMaterial;
    materials.goldenWall = NewMaterial("Golden Wall", {1.0f, 0.78f, 0.22f, 1}, 0.85f);
    materials.goldenWall->SetColor("_EmissionColor", {0.25f, 0.17f, 0.0f, 1});
    BuildBoardTemplates(s, materials);
    levels->BaseWallMaterial = materials.wall;
    levels->BaseGoldenWallMaterial = materials.goldenWall;
    levels->UIBoxLockTemplate = s.FindTemplate("UI Box Lock Obj");

    eng::GameObject* playerObj = s.CreateObject("PlayerSaver");
    auto* player = playerObj->AddComponent<PlayerSaver>();
    auto* playerManager = playerObj->AddComponent<PlayerManager>();
    saver->PlayerSaver = player;
    eng::GameObject* spawn = s.CreateObject("Player Spawn Point");
    spawn->SetPosition(CameraLayout::kBoardCentre);
    player->PlayerSpawnPointObj = spawn;
    player->FixedPlayerObj = s.CreateObject("Fixed Player Obj");
    eng::GameObject* trail = s.CreateObject("Fixed Player Trail 001", player->FixedPlayerObj.Get());
    trail->SetActive(false);
    player->FixedPlayerTrail001 = trail;
    player->PlayerCameraObj = s.CreateObject("Player Camera Obj");
    player->PlayerLookAtNodeObj = s.CreateObject("Player Look At Node Obj");
    player->PlayerLookAtObj = s.CreateObject("Player Look At Obj", player->PlayerLookAtNodeObj.Get());
    // The fever skill's burst over the board.
    eng::GameObject* burstObj = s.CreateObject("Player Fever Skill Particle");
    burstObj->SetLocalEulerAngles({-90, 0, 0});
    auto* burst = burstObj->AddComponent<eng::ParticleSystem>();
    burst->burstCount = 120;
    burst->emissionRate = 0;
    burst->lifetime = 1.2f;
    burst->startSpeed = 30;
    burst->spreadAngle = 80;
    burst->startSize = 1.4f;
    burst->startColor = {1, 0.85f, 0.3f, 1};
    burst->endColor = {1, 0.3f, 0.2f, 0};
    burst->gravity = {0, -20, 0};
    burst->seed = 31;
    player->PlayerFeverSkillParticle = burst;
    player->PlayerMouseObj = BuildFingerPointer(s);

    eng::GameObject* targetObj = s.CreateObject("TargetSaver");
    auto* targets = targetObj->AddComponent<TargetSaver>();
    targetObj->AddComponent<TargetManager>();
    saver->TargetSaver = targets;
    targets->TargetSpawnPointObj = s.CreateObject("Target Spawn Point");
    for (int i = 0; i < 3; ++i) {
        eng::GameObject* point = s.CreateObject("Target Random Spawn Point " + std::to_string(i + 1));
        point->SetPosition({-15.0f + 10.0f * static_cast<float>(i), 0, 45});
        targets->TargetRandomSpawnPointsList.push_back(point);
    }

    // The finger's ray sees the ground layer only (the touch plane first, then the floor under
    // it); the bases' triggers sit on their own layer.
    BuildTouchPlane(s);
    screens.camera->ShootLayer = 1 << BoardLayout::kGroundLayer;
    // The fever button fires the skill.
    eng::Handle<PlayerManager> pm = playerManager;
    if (auto* button = screens.gui->GamingFeverTimeButton.Get())
        button->onClick = [pm] {
            if (PlayerManager* m = pm.Get()) m->DoFeverSkill();
        };
}

// The game's sound clips, synthesised, so that every front end (headless too) carries the same
// samples.
void AssignClips(AudiosHandler* audio) {
    AssignSynthesisedClips(audio);
}

// The hint shows what the built-in player would do: a player of its own, which watches the board
// every frame (so it knows what went under a cover, as a player would) and chooses as the
// built-in player does (asking changes nothing in the game).
void GiveIdleHintItsPlayer(IdleHint* hint, GameHandler* game, const Options& options) {
    if (!hint) return;
    hint->IsHintEnabled = options.idleHint && !options.testMode;
    auto player = std::make_shared<Autoplayer>(1);
    eng::Handle<GameHandler> gameHandle = game;
    hint->WatchBoard = [player, gameHandle]() {
        if (GameHandler* g = gameHandle.Get()) player->Watch(g);
    };
    hint->SuggestExchange = [player, gameHandle]() -> std::optional<IdleHint::Exchange> {
        GameHandler* g = gameHandle.Get();
        auto move = g ? player->Suggest(g) : std::nullopt;
        if (!move) return std::nullopt;
        return IdleHint::Exchange{move->first, move->second};
    };
}
}  // namespace

GameHandler* BuildStartupScene(eng::Engine& engine, const Options& options) {
    eng::Scene& s = engine.scene();
    // The game's art the renderers paint on demand: the batteries' textures and the goal cards'
    // pictures.
    AddBatteryArt(s.texturePainters());
    AddGoalArt(s.texturePainters());
    AddIconArt(s.texturePainters());

    eng::GameObject* entry = s.CreateObject("GameHandler");
    auto* game = entry->AddComponent<GameHandler>();
    game->TestMode = options.testMode;

    eng::GameObject* techObj = s.CreateObject("TechHandler");
    game->TechHandler = techObj->AddComponent<TechHandler>();

    eng::GameObject* managerObj = s.CreateObject("GameManager");
    auto* saver = managerObj->AddComponent<GameSaver>();
    auto* manager = managerObj->AddComponent<GameManager>();
    game->GameSaver = saver;
    saver->GameManager = manager;
    saver->GameFixedRandomSeed = options.seed;

    auto* audio = s.CreateObject("AudiosHandler")->AddComponent<AudiosHandler>();
    AssignClips(audio);
    saver->AudiosHandler = audio;
    saver->EventHandler = s.CreateObject("EventHandler")->AddComponent<EventHandler>();
    saver->UpdateHandler = s.CreateObject("UpdateHandler")->AddComponent<UpdateHandler>();
    saver->UpgradeHandler = s.CreateObject("UpgradeHandler")->AddComponent<UpgradeHandler>();
    saver->ShopHandler = s.CreateObject("ShopHandler")->AddComponent<ShopHandler>();
    saver->AdHandler = s.CreateObject("AdHandler")->AddComponent<AdHandler>();
    saver->MergeHandler = s.CreateObject("MergeHandler")->AddComponent<MergeHandler>();
    eng::GameObject* levelsObj = s.CreateObject("LevelSaver");
    auto* levels = levelsObj->AddComponent<LevelSaver>();
    levelsObj->AddComponent<LevelManager>();
    // Past the thirty levels of the table, players get rows of it again rather than the tiny
    // built-in level.
    levels->IsFakeRandomTemplateLevels = true;
    levels->StartLevelOverride = options.startLevel;
    saver->LevelSaver = levels;

    eng::GameObject* canvas = s.CreateObject("Canvas");
    canvas->AddComponent<eng::Canvas>();
    AddRect(canvas, eng::Canvas::kReferenceResolution, {0, 0, 0});

    // The play screen's touch surface: tap, press and release go to the game manager.
    eng::GameObject* surface = s.CreateObject("Play Surface", canvas);
    auto* surfaceRect = AddRect(surface, {0, 0}, {0, 0, 0});
    surfaceRect->anchorMin = {0, 0};
    surfaceRect->anchorMax = {1, 1};
    auto* touch = surface->AddComponent<eng::PlaySurface>();
    eng::Handle<GameManager> gm = manager;
    touch->onClick = [gm] {
        if (auto* m = gm.Get()) m->DoInputEvent();
    };
    touch->onDown = [gm] {
        if (auto* m = gm.Get()) m->DoInputDownEvent();
    };
    touch->onUp = [gm] {
        if (auto* m = gm.Get()) m->DoInputUpEvent();
    };

    Screens screens = BuildGameScreens(s, canvas, manager);
    GiveIdleHintItsPlayer(screens.idleHint, game, options);
    saver->GUIHandler = screens.gui;
    saver->CameraHandler = screens.camera;
    saver->ThemeHandler = screens.theme;
    levels->LevelFloorCubeObj = screens.floor;
    levels->EndingGlobalLight = screens.endingLight;
    levels->EndingOffLightBulbObj = screens.offBulb;
    levels->EndingOnLightBulbObj = screens.onBulb;
    levels->EndingPipeHosePump = screens.hosePump;
    BuildBoard(s, saver, screens);
    if (auto* money = saver->UpgradeHandler.Get()) {
        money->NowMoneyText = screens.gamingMoneyText;
        money->GamingMoneyAmountText = screens.gamingMoneyText;
        money->HomeMoneyAmountText = screens.homeMoneyText;
    }
    BuildEconomyScreens(s, saver, screens);
    // A claimed bonus's gems fly over everything on the result screen, the bonus panel too.
    if (eng::GameObject* result = screens.gui->ResultUIGroup.Get())
        screens.gui->ResultGemParentObj = ui::Layer(s, result, "Result Gem Parent");
    // The floating stick follows every press; its pictures show only in test mode.
    BuildJoystick(s, canvas);

    eng::GameObject* debugCanvas = s.CreateObject("Backdoor Canvas");
    debugCanvas->AddComponent<eng::Canvas>()->sortingOrder = 100;
    AddRect(debugCanvas, eng::Canvas::kReferenceResolution, {0, 0, 0});
    eng::GameObject* menuObj = s.CreateObject("BackdoorHandler", debugCanvas);
    auto* menu = menuObj->AddComponent<BackdoorHandler>();
    saver->BackdoorHandler = menu;
    BuildDebugMenu(s, debugCanvas, menu);
    menu->IsMenuButtonShown = options.testMode || options.debugMenu;
    return game;
}

}  // namespace scene
