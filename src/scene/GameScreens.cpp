#include "scene/GameScreens.h"

#include <functional>
#include <string>

#include "engine/CameraRig.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "presentation/CameraHandler.h"
#include "presentation/GUIHandler.h"
#include "presentation/IconArt.h"
#include "presentation/IdleHint.h"
#include "presentation/SettingsPanel.h"
#include "presentation/ThemeHandler.h"
#include "puzzle/BatteryBaseController.h"
#include "puzzle/LevelLayout.h"
#include "puzzle/UIGoalController.h"
#include "scene/BoardTemplates.h"
#include "scene/SceneKit.h"
#include "scene/StateDump.h"
#include "scene/Themes.h"
#include "scene/UiKit.h"
#include "shell/GameManager.h"

namespace scene {

namespace {
using eng::GameObject;
using eng::Rgba;
using eng::Vec2;
using eng::Vec3;
using namespace scene::ui;

constexpr Rgba kGold{1.0f, 0.80f, 0.22f, 1};
constexpr Rgba kShade{0, 0, 0, 0.35f};
// Secondary text on white panels: quieter than kInk, still well past 4.5:1 on white. Texts are
// never made quieter with transparency, which would let whatever lies behind decide their contrast.
constexpr Rgba kMutedInk{0.30f, 0.32f, 0.40f, 1};
// Buttons that carry white text are dark enough for it.
constexpr Rgba kGoButton{0.10f, 0.50f, 0.25f, 1};
constexpr Rgba kStopButton{0.72f, 0.20f, 0.12f, 1};
constexpr Rgba kGearFace{0.13f, 0.14f, 0.20f, 0.88f};
// The smallest text a player has to read, in canvas pixels (1125 wide): about 13 pt on a phone
// 375 pt wide.
constexpr int kMinTextSize = ScreenLayout::kMinTextSize;

eng::ParticleSystem* Confetti(eng::Scene& s, GameObject* parent, const std::string& name, Vec3 pos, Rgba from,
                              Rgba to, uint32_t seed) {
    GameObject* o = s.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->SetLocalEulerAngles({-90, 0, 0});  // emits upwards
    auto* p = o->AddComponent<eng::ParticleSystem>();
    p->burstCount = 80;
    p->emissionRate = 40;
    p->duration = 1.5f;
    p->lifetime = 2.2f;
    p->startSpeed = 22;
    p->spreadAngle = 40;
    p->startSize = 1.1f;
    p->endSize = 0.6f;
    p->startColor = from;
    p->endColor = to;
    p->gravity = {0, -18, 0};
    p->additive = false;
    p->seed = seed;
    return p;
}

// ---------------------------------------------------------------------------------------------
// The world and the camera rig

struct World {
    GameObject* mainCamera;
    eng::Camera* uiCamera;
};

// The light bulb of the win's finale on its stand, and the glowing cable that feeds it.
void BuildFinale(eng::Scene& s, GameObject* env, ThemeHandler* theme, Screens& out) {
    using C = CameraLayout;
    GameObject* stand = s.CreateObject("Ending Light Bulb", env);
    stand->SetLocalPosition(C::kBulbPosition);
    Mesh(s, stand, "Bulb Stand", eng::PrimitiveMesh::Cylinder, {0, 3, 0}, {2.4f, 3, 2.4f},
         theme->WallMaterial);
    Mesh(s, stand, "Bulb Socket", eng::PrimitiveMesh::Cylinder, {0, 7, 0}, {3.2f, 1.2f, 3.2f},
         NewMaterial("Bulb Socket", {0.55f, 0.57f, 0.6f, 1}, 0.8f));
    GameObject* off = Mesh(s, stand, "Ending Off Light Bulb", eng::PrimitiveMesh::Sphere, {0, 11, 0},
                           {7, 8, 7}, NewMaterial("Bulb Off", {0.78f, 0.8f, 0.84f, 1}, 0.9f));
    auto lit = NewMaterial("Bulb On", {1.0f, 0.92f, 0.55f, 1}, 0.9f);
    lit->SetColor("_EmissionColor", {1.0f, 0.85f, 0.35f, 1});
    GameObject* on = Mesh(s, stand, "Ending On Light Bulb", eng::PrimitiveMesh::Sphere, {0, 11, 0},
                          {7.4f, 8.4f, 7.4f}, lit);
    on->SetActive(false);
    auto cable = NewMaterial("Pump Cable", {0.3f, 0.9f, 1.0f, 1}, 0.6f);
    cable->SetColor("_EmissionColor", {0.2f, 0.7f, 1.0f, 1});
    GameObject* pump = Mesh(s, env, "Ending Pipe Hose Pump", eng::PrimitiveMesh::Box,
                            {C::kBulbPosition.x, 0.3f, (C::kBulbPosition.z + 30) / 2},
                            {0.8f, 0.6f, C::kBulbPosition.z - 30}, cable);
    auto* pumpRenderer = pump->GetComponent<eng::MeshRenderer>();
    pumpRenderer->SetEnabled(false);
    out.offBulb = off;
    out.onBulb = on;
    out.hosePump = pumpRenderer;
}

World BuildWorld(eng::Scene& s, CameraHandler* cam, ThemeHandler* theme, Screens& out) {
    using C = CameraLayout;
    // Shared materials the themes recolour; the first theme's colours until a level applies one.
    std::vector<ThemeStats> themes = LevelThemes();
    const ThemeStats& t0 = themes.front();
    theme->LevelsThemeStatsList = themes;
    theme->BatteryThemesList = BatteryThemes();
    theme->PlayerMaterial = NewMaterial("Player", t0.PlayerColor);
    theme->FloorMaterial = NewMaterial("Floor", t0.FloorColor, 0.15f);
    theme->WallMaterial = NewMaterial("Wall", t0.WallColor, 0.4f);
    theme->ObstacleMaterial = NewMaterial("Obstacle", t0.ObstacleColor);
    theme->WaterMaterial = NewMaterial("Water", t0.WaterColor, 0.8f);
    theme->SkyGradientMaterial = NewMaterial("Sky Gradient", t0.SkyColor, 0);
    theme->SkyGradientMaterial->SetColor("_TopColor", t0.SkyGradientTopColor);
    theme->SkyGradientMaterial->SetColor("_BottomColor", t0.SkyGradientBottomColor);
    theme->OriginalBatteryBodyMaterial = NewMaterial("Battery Body", kWhite, 0.55f);
    theme->OriginalBatteryPlusCoverMaterial = NewMaterial("Battery Plus Cover", kWhite, 0.7f);

    GameObject* env = s.CreateObject("Environment");
    auto* settings = env->AddComponent<eng::RenderSettings>();
    settings->ambientLight = {0.42f, 0.44f, 0.50f, 1};
    settings->skybox = theme->SkyGradientMaterial;
    GameObject* sun = s.CreateObject("Directional Light", env);
    sun->SetLocalEulerAngles({55, -30, 0});
    auto* sunLight = sun->AddComponent<eng::Light>();
    sunLight->intensity = 1;
    out.endingLight = sunLight;

    // The floor the board stands on, just under the bases; the level scales it to the grid.
    GameObject* floor = Mesh(s, env, "Level Floor Cube", eng::PrimitiveMesh::RoundedBox,
                             {C::kBoardCentre.x, BoardLayout::kFloorTop - 5, C::kBoardCentre.z},
                             level_layout::FloorScale(2), theme->FloorMaterial);
    // Drawn with the rounded box's usual corners, the look the game has always shown.
    floor->GetComponent<eng::MeshFilter>()->cornerRadius = 0.1f;
    // The finger's ray lands on the floor.
    floor->SetLayer(BoardLayout::kGroundLayer);
    floor->AddComponent<eng::BoxCollider>();
    // Under everything on it, even a group flying off the board.
    floor->AddComponent<eng::DrawLayer>()->layer = BoardLayout::kFloorDrawLayer;
    // A low rim around it in the wall colour, scaling with it.
    for (int side = 0; side < 4; ++side) {
        bool alongX = side < 2;
        float sign = side % 2 == 0 ? 1.0f : -1.0f;
        Vec3 pos = alongX ? Vec3{0, 0.08f, 0.5f * sign} : Vec3{0.5f * sign, 0.08f, 0};
        Vec3 scale = alongX ? Vec3{1.02f, 1.05f, 0.02f} : Vec3{0.03f, 1.05f, 1.0f};
        Mesh(s, floor, "Floor Rim", eng::PrimitiveMesh::Box, pos, scale, theme->WallMaterial);
    }
    out.floor = floor;
    BuildFinale(s, env, theme, out);

    // Follow targets: both frame the middle of the board, so the view the end leaves behind is
    // still right for the next level.
    GameObject* startFollow = s.CreateObject("Start Camera Follow");
    startFollow->SetPosition(C::kBoardCentre);
    GameObject* endFollow = s.CreateObject("End Camera Follow");
    endFollow->SetPosition(C::kBoardCentre);
    cam->StartCameraFollow = startFollow;
    cam->EndCameraFollow = endFollow;

    // The camera group: state 1 is the play view, 2 the win view; 3 the ending run's.
    GameObject* group = s.CreateObject(CameraHandler::kCameraGroupObjectName);
    group->AddComponent<eng::Animator>();
    auto* states = group->AddComponent<eng::CameraGroup>();
    states->parameterName = CameraHandler::kCameraGroupParameter;
    states->blendSeconds = C::kBlendSeconds;
    struct VcamDef {
        const char* name;
        int state;
        float pitch;
        float damping;
        float fieldOfView;
    };
    const VcamDef defs[] = {{"CM vcam Play", 1, C::kStartPitch, 0.6f, C::kPlayFieldOfView},
                            {"CM vcam Win", 2, C::kWinPitch, 0.8f, C::kFieldOfView},
                            {"CM vcam Ending Run", 3, 30, 0.3f, C::kFieldOfView}};
    for (const VcamDef& d : defs) {
        GameObject* o = s.CreateObject(d.name, group);
        o->SetLocalEulerAngles({d.pitch, 0, 0});
        auto* v = o->AddComponent<eng::VirtualCamera>();
        v->Follow = startFollow;
        v->fieldOfView = d.fieldOfView;
        auto* framing = o->AddComponent<eng::CameraFraming>();
        framing->cameraDistance = C::kDefaultCameraDistance;
        framing->xDamping = framing->yDamping = framing->zDamping = d.damping;
        states->states.push_back({d.state, v});
        cam->vCamList.push_back(v);
    }

    GameObject* main = s.CreateObject("Main Camera");
    main->SetTag("MainCamera");
    auto* camera = main->AddComponent<eng::Camera>();
    camera->fieldOfView = C::kFieldOfView;
    camera->farClipPlane = 600;
    camera->backgroundColor = t0.SkyColor;
    auto* brain = main->AddComponent<eng::CameraBrain>();
    brain->group = states;
    main->AddComponent<eng::BlurEffect>()->SetEnabled(false);
    main->AddComponent<eng::ColorAdjustEffect>()->SetEnabled(false);
    cam->DefaultCameraDistance = C::kDefaultCameraDistance;
    // Boards are framed between the fever bar and the praise banner's band, a little in from the sides.
    cam->BoardAreaBottom = 0.5f + ScreenLayout::kBoardAreaBottom / eng::Canvas::kReferenceResolution.y;
    cam->BoardAreaTop = 0.5f + ScreenLayout::kBoardFramingTop / eng::Canvas::kReferenceResolution.y;
    cam->BoardAreaSide = ScreenLayout::kBoardAreaSide / eng::Canvas::kReferenceResolution.x;

    // The drag preview's ray ends, moved by the player's pointer.
    cam->StartRaycastObj = s.CreateObject("Start Raycast Obj");
    cam->EndRaycastObj = s.CreateObject("End Raycast Obj");

    GameObject* uiCamObj = s.CreateObject("UI Camera");
    auto* ui = uiCamObj->AddComponent<eng::Camera>();
    ui->SetEnabled(false);  // the canvas draws itself over the view; this camera only converts points
    return {main, ui};
}

// ---------------------------------------------------------------------------------------------
// Home

// The gear that opens the settings panel, in the top-left corner of a screen.
GameObject* SettingsButton(eng::Scene& s, GameObject* parent, const std::string& name, SettingsPanel* panel) {
    GameObject* o = Node(s, parent, name, ScreenLayout::kSettingsButtonSize, ScreenLayout::kSettingsButton);
    auto* img = o->AddComponent<eng::Image>();
    img->color = kGearFace;  // a rounded face with the light gear on it
    AddGearIcon(s, o);
    eng::Handle<SettingsPanel> h = panel;
    o->AddComponent<eng::Button>()->onClick = [h] {
        if (SettingsPanel* p = h.Get()) p->DoOpenPanel();
    };
    return o;
}

// A layer the size of the canvas kept clear of what the screen's top or bottom edge hides (a
// notch, the home indicator). The screens' top rows and bottom bars are laid out in one; their
// backgrounds reach past the canvas edge so they still meet the edge of the screen.
GameObject* SafeLayer(eng::Scene& s, GameObject* parent, const std::string& name,
                      eng::SafeAreaEdge::Edge edge) {
    GameObject* o = Layer(s, parent, name);
    o->AddComponent<eng::SafeAreaEdge>()->edge = edge;
    return o;
}

// How far a band's background reaches past the canvas edge: more than any edge hides.
constexpr float kBandReach = 600;

void BuildHome(eng::Scene& s, GameObject* root, GUIHandler* gui, ThemeHandler* theme, SettingsPanel* panel,
               eng::Text*& moneyText) {
    auto settingsButton = [&](GameObject* parent, const char* name) {
        SettingsButton(s, parent, name, panel);
    };
    GameObject* home = Layer(s, root, "Home UI Group");
    gui->HomeUIGroup = home;
    home->SetActive(false);
    GameObject* top = SafeLayer(s, home, "Home Top Safe Area", eng::SafeAreaEdge::Edge::Top);

    auto* band = Picture(s, top, "Home Header Background", {1125, 560 + kBandReach},
                         {0, 938 + kBandReach / 2, 0}, {0.3f, 0.3f, 0.4f, 1}, "rect");
    theme->HomeBackgroundImagesList.push_back(band);
    auto* prompt =
        Picture(s, home, "Home Prompt Background", {640, 130}, {0, -800, 0}, {0.3f, 0.3f, 0.4f, 1});
    theme->HomeBackgroundImagesList.push_back(prompt);

    gui->HomeTitleText = Label(s, top, "Home Title Text", {1000, 140}, {0, 1110, 0}, "Voltaro", 110, kWhite);
    gui->HomeNowLevelAmountText =
        Label(s, top, "Home Now Level Amount Text", {800, 90}, {0, 985, 0}, "Level 1", 64, kWhite);
    Picture(s, top, "Home Money Background", {250, 78}, {345, 1165, 0}, kShade);
    Picture(s, top, "Home Money Gem", {64, 64}, {GUIHandler::kGemTarget.x, 1165, 0}, {0.35f, 0.85f, 1, 1},
            "gem");
    moneyText = Label(s, top, "Home Money Amount Text", {160, 60}, {310, 1165, 0}, "", 40, kWhite);
    settingsButton(top, "Home Settings Button");
    gui->HomeTapToStartText =
        Label(s, home, "Home Tap To Start Text", {620, 110}, {0, -800, 0}, "Tap to Start", 66, kWhite);
    gui->HomeLeftGoalAmountText =
        Label(s, home, "Home Left Goal Amount Text", {400, 60}, {0, 700, 0}, "", 40, kWhite);
    gui->HomeLeftGoalAmountText.Get()->gameObject()->SetActive(false);

    GameObject* row = Node(s, top, "Home Level Slots", {1000, 160}, {0, ScreenLayout::kSlotRowY, 0});
    // Connectors first, so the slots draw over their ends.
    for (int i = 0; i < 4; ++i) {
        float x = (static_cast<float>(i) - 1.5f) * ScreenLayout::kSlotSpacing;
        GameObject* cube = Node(s, row, "Home Level Mid Cube " + std::to_string(i + 1), {110, 26}, {x, 0, 0});
        auto* img = cube->AddComponent<eng::Image>();
        img->sprite = "rect";
        gui->HomeLevelMidCubeObjsList.push_back(cube);
        gui->HomeLevelMidCubeImagesList.push_back(img);
    }
    for (int i = 0; i < GUIHandler::kLevelSlotCount; ++i) {
        float x = (static_cast<float>(i) - 2) * ScreenLayout::kSlotSpacing;
        // Large enough for a four-digit level inside the white face.
        GameObject* slot = Node(s, row, "Home Level Slot " + std::to_string(i + 1), {150, 150}, {x, 0, 0});
        Picture(s, slot, "Slot Shadow", {158, 158}, {0, -6, 0}, kShade, "circle");
        // The slot's colour (passed or not) is its rim; the number sits on white inside, so it
        // reads in every theme.
        auto* img = Picture(s, slot, "Slot Picture", {150, 150}, {0, 0, 0}, kWhite, "circle");
        Picture(s, slot, "Slot Face", {122, 122}, {0, 0, 0}, kWhite, "circle");
        auto* text = Label(s, slot, "Slot Level Text", {122, 90}, {0, 0, 0}, "1", kMinTextSize, kInk);
        // The level map: a won level's best stars under its slot, and a tap that chooses it.
        for (int j = 0; j < 3; ++j)
            gui->HomeLevelSlotStarImagesList.push_back(
                Picture(s, slot, "Slot Star " + std::to_string(j + 1), {40, 40},
                        {40.0f * static_cast<float>(j - 1), -100, 0}, kGold, "star"));
        auto* choose = slot->AddComponent<eng::Button>();
        eng::Handle<GUIHandler> g = gui;
        choose->onClick = [g, i] {
            if (GUIHandler* h = g.Get()) h->DoChooseLevelSlot(i);
        };
        gui->HomeLevelSlotButtonsList.push_back(choose);
        gui->HomeLevelSlotObjsList.push_back(slot);
        gui->HomeLevelSlotImagesList.push_back(img);
        gui->HomeLevelSlotTextsList.push_back(text);
    }

    // The merge board's summon button and the no-ads offer belong to features this game does
    // not start; they stay in the scene, switched off.
    GameObject* summon = Node(s, home, "Home Summon Button", {170, 170}, {-430, -1060, 0});
    summon->AddComponent<eng::Image>();
    AddGearIcon(s, summon);
    auto* summonButton = summon->AddComponent<eng::Button>();
    summonButton->interactable = false;
    gui->HomeSummonButton = summonButton;
    summon->SetActive(false);
    GameObject* noAd = Node(s, home, "Home No Ad Obj", {170, 170}, {430, -1060, 0});
    noAd->SetActive(false);
    gui->HomeNoAdObj = noAd;
}

// ---------------------------------------------------------------------------------------------
// In game

GameObject* BuildGoalCardTemplate(eng::Scene& s) {
    GameObject* card = s.CreateTemplate("Gaming Left Goal Obj");
    auto* rt = card->AddComponent<eng::RectTransform>();
    rt->sizeDelta = {150, 170};
    auto* widget = card->AddComponent<UIGoalController>();
    widget->GoalsSpriteList = {"goal_battery_red",  "goal_battery_blue", "goal_battery_green",
                               "goal_battery_base", "goal_wooden_box",   "goal_golden_base"};
    Picture(s, card, "Goal Card Background", {150, 170}, {0, 0, 0}, {0, 0, 0, 0.22f});
    widget->GoalTypeImage =
        Picture(s, card, "Goal Type Image", {96, 96}, {0, 28, 0}, kWhite, "goal_battery_base");
    widget->GoalAmountText = Label(s, card, "Goal Amount Text", {150, 56}, {0, -55, 0}, "0", 46, kWhite);
    auto* tick = Picture(s, card, "Goal Tick Image", {56, 56}, {48, 58, 0}, {0.3f, 0.85f, 0.4f, 1}, "tick");
    tick->gameObject()->SetActive(false);
    widget->TickImage = tick;
    return card;
}

void BuildGaming(eng::Scene& s, GameObject* root, GUIHandler* gui, ThemeHandler* theme, SettingsPanel* panel,
                 eng::Text*& moneyText) {
    GameObject* gaming = Layer(s, root, "Gaming UI Group");
    gui->GamingUIGroup = gaming;
    gaming->SetActive(false);
    GameObject* top = SafeLayer(s, gaming, "Gaming Top Safe Area", eng::SafeAreaEdge::Edge::Top);
    GameObject* bottom = SafeLayer(s, gaming, "Gaming Bottom Safe Area", eng::SafeAreaEdge::Edge::Bottom);

    auto* header = Picture(s, top, "Gaming Header Background", {1125, 390 + kBandReach},
                           {0, 1023 + kBandReach / 2, 0}, {0.2f, 0.2f, 0.3f, 1}, "rect");
    theme->GamingDarkBackgroundImagesList.push_back(header);
    auto* feverBack = Picture(s, bottom, "Gaming Fever Background", {1125, 230 + kBandReach},
                              {0, -1103 - kBandReach / 2, 0}, {0.2f, 0.2f, 0.3f, 1}, "rect");
    theme->GamingDarkBackgroundImagesList.push_back(feverBack);

    // Top row: the settings gear, level, progress, money.
    SettingsButton(s, top, "Gaming Settings Button", panel);
    gui->GamingNowLevelAmountText =
        Label(s, top, "Gaming Now Level Amount Text", {290, 80}, {-295, 1160, 0}, "Level 1", 50, kWhite);
    Picture(s, top, "Gaming Progress Bar Background", {320, 26}, {0, 1160, 0}, kShade, "rect");
    auto* progressFill = Picture(s, top, "Gaming Progress Fill Bar", {320, 26}, {0, 1160, 0}, kGold, "rect");
    progressFill->fillAmount = 0;
    gui->GamingProgressFillBarImagesList.push_back(progressFill);
    GameObject* unfinished = Node(s, top, "Gaming Unfinish Image Obj", {54, 54}, {180, 1160, 0});
    unfinished->AddComponent<eng::Image>()->color = {1, 1, 1, 0.5f};
    unfinished->GetComponent<eng::Image>()->sprite = "ring";
    GameObject* finished = Node(s, top, "Gaming Finished Image Obj", {60, 60}, {180, 1160, 0});
    finished->AddComponent<eng::Image>()->color = kGold;
    finished->GetComponent<eng::Image>()->sprite = "star";
    gui->GamingUnfinishImageObj = unfinished;
    gui->GamingFinishedImageObj = finished;
    gui->GamingProgressText =
        Label(s, top, "Gaming Progress Text", {320, 50}, {0, 1112, 0}, "0 / 1", kMinTextSize, kWhite, false);

    auto* moneyBack = Picture(s, top, "Gaming Money Background Image", {250, 78}, {345, 1165, 0}, kShade);
    gui->GamingMoneyBackgroundImage = moneyBack;
    GameObject* money = Node(s, top, "Gaming Money Obj", {250, 78}, {345, 1165, 0});
    Picture(s, money, "Gaming Money Gem", {64, 64}, {GUIHandler::kGemTarget.x - 345, 0, 0},
            {0.35f, 0.85f, 1, 1}, "gem");
    moneyText = Label(s, money, "Gaming Money Text", {160, 60}, {-35, 0, 0}, "", 40, kWhite);
    gui->GamingMoneyObj = money;

    // The stats bar: moves, the goal cards, score and stars. Cards sit at 175 × k from its origin,
    // so its holder puts that origin a card to the left of the middle. The start animation shows
    // the bar at 1.25 times its size about that origin; the cards are laid out so that even then
    // every one of them is whole on the screen (from -310 to 590 across the bar).
    GameObject* holder =
        Node(s, top, "Gaming Level Stats Holder", {0, 0}, {ScreenLayout::kStatsHolderX, 0, 0});
    GameObject* bar = Node(s, holder, "Gaming Level Stats Bar Obj", {0, 0}, {0, GUIHandler::kStatsBarY, 0});
    gui->GamingLevelStatsBarObj = bar;
    constexpr float kMovesX = -190, kScoreX = 514;
    constexpr Vec2 kMovesCard{190, 190}, kScoreCard{152, 190};
    auto* goalsBack = Picture(s, bar, "Goals Background", {510, 190}, {175, -115, 0}, {0.3f, 0.3f, 0.4f, 1});
    theme->GamingLightBackgroundImagesList.push_back(goalsBack);
    auto* movesBack =
        Picture(s, bar, "Moves Background", kMovesCard, {kMovesX, -115, 0}, {0.3f, 0.3f, 0.4f, 1});
    theme->GamingLightBackgroundImagesList.push_back(movesBack);
    Label(s, bar, "Moves Caption", {kMovesCard.x, 50}, {kMovesX, -48, 0}, "MOVES", kMinTextSize, kWhite);
    gui->GamingNowMoveStepsText =
        Label(s, bar, "Gaming Now Move Steps Text", {kMovesCard.x, 100}, {kMovesX, -130, 0}, "0", 76, kWhite);
    auto* scoreBack =
        Picture(s, bar, "Score Background", kScoreCard, {kScoreX, -115, 0}, {0.3f, 0.3f, 0.4f, 1});
    theme->GamingLightBackgroundImagesList.push_back(scoreBack);
    Label(s, bar, "Score Caption", {kScoreCard.x, 50}, {kScoreX, -48, 0}, "SCORE", kMinTextSize, kWhite);
    gui->GamingScoreText = Label(s, bar, "Gaming Score Text", {120, 70}, {kScoreX, -112, 0}, "0", 54, kWhite);
    eng::Handle<eng::Image>* stars[3] = {&gui->GamingStar001Image, &gui->GamingStar002Image,
                                         &gui->GamingStar003Image};
    for (int i = 0; i < 3; ++i)
        *stars[i] = Picture(s, bar, "Gaming Star 00" + std::to_string(i + 1) + " Image", {44, 44},
                            {kScoreX + 48.0f * static_cast<float>(i - 1), -178, 0}, kGold, "star");
    gui->GamingLeftGoalAmountText =
        Label(s, bar, "Gaming Left Goal Amount Text", {300, 50}, {175, 0, 0}, "", kMinTextSize, kWhite);
    gui->GamingLeftGoalAmountText.Get()->gameObject()->SetActive(false);
    gui->GamingLeftGoalTemplate = BuildGoalCardTemplate(s);

    // Fever: the bar with its icon, the button that fires the skill when the bar is full. The
    // caption stands on the dark band above the bar, not on the fill, whose colour runs through
    // the whole gradient.
    GameObject* fever = Node(s, bottom, "Gaming Fever Bar", {760, 40}, {60, -1092, 0});
    Picture(s, fever, "Fever Bar Background", {760, 40}, {0, 0, 0}, kShade);
    auto* feverFill = Picture(s, fever, "Gaming Fever Time Image", {760, 40}, {0, 0, 0}, kWhite);
    feverFill->fillAmount = 0;
    gui->GamingFeverTimeImage = feverFill;
    gui->GamingFeverTimeText =
        Label(s, fever, "Gaming Fever Time Text", {400, 50}, {0, 60, 0}, "FEVER", kMinTextSize, kWhite);
    gui->GamingFeverGradient.keys = {
        {0, {0.25f, 0.75f, 1.0f, 1}}, {0.5f, {1.0f, 0.85f, 0.2f, 1}}, {1, {1.0f, 0.3f, 0.25f, 1}}};
    GameObject* iconObj = Node(s, bottom, "Gaming Fever Time Icon", {120, 120}, {-420, -1060, 0});
    GameObject* ghosts = Node(s, bottom, "Gaming Fever Time Icon Ghost Parent", {0, 0}, {-420, -1060, 0});
    gui->GamingFeverTimeIconGhostParentObj = ghosts;
    auto* icon = iconObj->AddComponent<eng::Image>();
    icon->sprite = "bolt";
    icon->color = {1.0f, 0.85f, 0.2f, 1};
    gui->GamingFeverTimeIconImage = icon;
    GameObject* ghost = s.CreateTemplate("Gaming Fever Time Icon Ghost");
    ghost->AddComponent<eng::RectTransform>()->sizeDelta = {120, 120};
    auto* ghostImg = ghost->AddComponent<eng::Image>();
    ghostImg->sprite = "bolt";
    ghostImg->color = {1.0f, 0.85f, 0.2f, 1};
    gui->GamingFeverTimeIconTemplate = ghost;
    // A thin strip under the header keeps step with the bar.
    auto* strip = Picture(s, top, "Gaming Fever Strip", {1125, 10}, {0, 833, 0}, kWhite, "rect");
    strip->fillAmount = 0;
    gui->GamingFeverTimeImagesList.push_back(strip);

    GameObject* feverGroup = Node(s, bottom, "Gaming Fever Group Obj", {800, 64}, {60, -1092, 0});
    Picture(s, feverGroup, "Fever Glow", {800, 64}, {0, 0, 0}, {1.0f, 0.6f, 0.2f, 0.35f});
    gui->GamingFeverGroupObj = feverGroup;
    GameObject* feverButton = Node(s, bottom, "Gaming Fever Time Button", ScreenLayout::kFeverButtonSize,
                                   ScreenLayout::kFeverButton);
    auto* feverImg = feverButton->AddComponent<eng::Image>();
    feverImg->color = kStopButton;
    auto* button = feverButton->AddComponent<eng::Button>();
    button->interactable = false;
    Label(s, feverButton, "Fever Button Text", ScreenLayout::kFeverButtonSize, {0, 0, 0}, "FEVER!", 54,
          kWhite);
    gui->GamingFeverTimeButtonObj = feverButton;
    gui->GamingFeverTimeButton = button;

    // Flying gems travel in a layer over everything else of the in-game display.
    GameObject* gems = Layer(s, top, "Gaming Animation Gem Parent");
    gui->GamingAnimationGemParentObj = gems;
    auto* gem = Picture(s, gems, "Gaming Gem Image", {70, 70}, {0, 0, 0}, {0.35f, 0.85f, 1, 1}, "gem");
    gem->gameObject()->SetActive(false);
    gui->GamingGemImageTemplate = gem;
    gui->GamingGemStartOffset = ScreenLayout::kGemStartOffset;
    auto* scoring = Label(s, gems, "Gaming Scoring Text", {200, 60}, {0, 0, 0}, "+1", 44, kWhite);
    scoring->gameObject()->SetActive(false);
    gui->GamingScoringText = scoring;
    GameObject* resetObj = Node(s, gaming, "Gaming Reset Obj", {120, 120}, {470, -870, 0});
    resetObj->SetActive(false);
    gui->GamingResetObj = resetObj;
}

// ---------------------------------------------------------------------------------------------
// Result

void BuildResult(eng::Scene& s, GameObject* root, GUIHandler* gui, GameManager* manager,
                 GameObject* mainCamera) {
    GameObject* result = Layer(s, root, "Result UI Group");
    gui->ResultUIGroup = result;
    result->SetActive(false);

    GameObject* dark = Layer(s, result, "Result Black Background Obj");
    auto* darkImg = dark->AddComponent<eng::Image>();
    darkImg->sprite = "rect";
    darkImg->color = {0, 0, 0, 0.62f};
    gui->ResultBlackBackgroundObj = dark;

    GameObject* light = Node(s, result, "Result Success Light Obj", {1000, 1000}, {0, 440, 0});
    light->AddComponent<eng::Image>()->sprite = "burst";
    light->GetComponent<eng::Image>()->color = {1.0f, 0.92f, 0.55f, 0.55f};
    gui->ResultSuccessLightObj = light;

    Picture(s, result, "Result Panel", {880, 860}, {0, 300, 0}, kWhite);
    gui->ResultGameOverText =
        Label(s, result, "Result Game Over Text", {860, 110}, {0, 640, 0}, "", 74, kInk);
    eng::Handle<eng::Image>* stars[3] = {&gui->ResultStar001Image, &gui->ResultStar002Image,
                                         &gui->ResultStar003Image};
    const Vec3 starPos[3] = {{-190, 440, 0}, {0, 475, 0}, {190, 440, 0}};
    for (int i = 0; i < 3; ++i) {
        Picture(s, result, "Result Star Slot", {170, 170}, starPos[i], {0, 0, 0, 0.12f}, "star");
        *stars[i] = Picture(s, result, "Result Star 00" + std::to_string(i + 1) + " Image", {160, 160},
                            starPos[i], kGold, "star");
    }
    Label(s, result, "Result Score Caption", {600, 50}, {0, 320, 0}, "SCORE", kMinTextSize, kMutedInk);
    gui->ResultScoreText = Label(s, result, "Result Score Text", {800, 150}, {0, 215, 0}, "0", 124, kInk);
    gui->ResultBestText =
        Label(s, result, "Result Best Text", {800, 70}, {0, 90, 0}, "BEST: 0", 46, kMutedInk);

    GameObject* next = Node(s, result, "Result Next Level Button", ScreenLayout::kNextLevelButtonSize,
                            ScreenLayout::kNextLevelButton);
    next->AddComponent<eng::Image>()->color = kGoButton;
    eng::Handle<GameManager> gm = manager;
    next->AddComponent<eng::Button>()->onClick = [gm] {
        if (GameManager* m = gm.Get()) m->DoFirstGame();
    };
    Label(s, next, "Next Level Text", ScreenLayout::kNextLevelButtonSize, {0, 0, 0}, "Next Level", 62,
          kWhite);
    gui->ResultNextLevelButtonObj = next;
    next->SetActive(false);

    auto* tap = Label(s, result, "Result Tap To Retry Text", {900, 110}, {0, -620, 0}, "", 68, kWhite);
    gui->ResultTapToRetryText = tap;

    // The money the player has, where a claimed bonus's gems land, and the layer they fly in,
    // last so it draws over the whole result screen.
    GameObject* resultTop = SafeLayer(s, result, "Result Top Safe Area", eng::SafeAreaEdge::Edge::Top);
    GameObject* money = Node(s, resultTop, "Result Money Obj", {250, 78}, {345, 1165, 0});
    Picture(s, money, "Result Money Background", {250, 78}, {0, 0, 0}, {0.1f, 0.12f, 0.18f, 0.92f});
    Picture(s, money, "Result Money Gem", {64, 64}, {GUIHandler::kGemTarget.x - 345, 0, 0},
            {0.35f, 0.85f, 1, 1}, "gem");
    gui->ResultMoneyText = Label(s, money, "Result Money Text", {160, 60}, {-35, 0, 0}, "0", 40, kWhite);
    gui->ResultMoneyObj = money;

    // Background sparkle of the result screen: in the world, just in front of the camera.
    GameObject* sparkleObj = s.CreateObject("Result Finished Picture Background Particle", mainCamera);
    sparkleObj->SetLocalPosition({0, 6, 40});
    auto* sparkle = sparkleObj->AddComponent<eng::ParticleSystem>();
    sparkle->looping = true;
    sparkle->emissionRate = 14;
    sparkle->lifetime = 2.5f;
    sparkle->startSpeed = 4;
    sparkle->spreadAngle = 180;
    sparkle->startSize = 0.7f;
    sparkle->endSize = 0;
    sparkle->startColor = {1, 0.95f, 0.6f, 1};
    sparkle->endColor = {1, 0.8f, 0.3f, 0};
    sparkle->gravity = {0, 0.5f, 0};
    sparkle->seed = 7;
    gui->ResultFinishedPictureBackgroundParticle = sparkle;
}

// ---------------------------------------------------------------------------------------------
// Overlay

struct Hint {
    const char* title;
    const char* body;
};
// Hints 0..5, shown at the start of levels 1, 2, 4, 9, 16 and 5.
constexpr Hint kHints[6] = {
    {"Swap batteries",
     "Tap a battery to lift it, then tap\nanother base: they swap.\nFill a group with one colour!"},
    {"Collect colours",
     "Some goals count batteries\nof a colour. Power up red and\nblue groups to reach them."},
    {"Wooden boxes", "A boxed group cannot be touched.\nPower up the groups around it\nto break it open."},
    {"Covers", "Matching batteries hide\nunder covers.\nRemember what is underneath!"},
    {"Golden groups", "Golden groups count for the\ngolden goal. Power them up\nbefore the moves run out."},
    {"Longer groups", "Four bases to fill now, and a\nbox to break. Every swap\ncosts a move: plan ahead."},
};

// Returns the idle hint's hand.
// The idle hint's hand and the dark hand under it.
struct HintHandImages {
    eng::Image* hand;
    eng::Image* shadow;
};

HintHandImages BuildOverlay(eng::Scene& s, GameObject* root, GUIHandler* gui, GameObject* mainCamera) {
    GameObject* fixed = Layer(s, root, "Fixed UI Group");
    gui->FixedUIGroup = fixed;

    GameObject* safe = Layer(s, fixed, "Fixed XR Safe Area Obj");
    for (int i = 0; i < 2; ++i)
        Picture(s, safe, "Safe Area Edge", {1125, 6}, {0, i == 0 ? 1100.0f : -1130.0f, 0},
                {1, 0.3f, 0.3f, 0.5f}, "rect");
    gui->FixedXRSafeAreaObj = safe;

    GameObject* fixedTop = SafeLayer(s, fixed, "Fixed Top Safe Area", eng::SafeAreaEdge::Edge::Top);
    GameObject* progress = Node(s, fixedTop, "Fixed Progress Bar Obj", {700, 120}, {0, 1000, 0});
    gui->FixedProgressBarObj = progress;
    Picture(s, progress, "Fixed Progress Bar Background", {520, 30}, {0, 0, 0}, kShade, "rect");
    // Scaled in x from its left end.
    GameObject* fill = Node(s, progress, "Fixed Progress Bar Image", {520, 30}, {-260, 0, 0});
    fill->GetComponent<eng::RectTransform>()->pivot = {0, 0.5f};
    auto* fillImg = fill->AddComponent<eng::Image>();
    fillImg->sprite = "rect";
    fillImg->color = kGold;
    gui->FixedProgressBarImage = fillImg;
    gui->FixedLeftCircleImage =
        Picture(s, progress, "Fixed Left Circle Image", {110, 110}, {-300, 0, 0}, kGold, "circle");
    gui->FixedRightCircleImage =
        Picture(s, progress, "Fixed Right Circle Image", {110, 110}, {300, 0, 0}, kWhite, "circle");
    gui->FixedLeftLevelText =
        Label(s, progress, "Fixed Left Level Text", {110, 70}, {-300, 0, 0}, "1", 48, kInk);
    gui->FixedRightLevelText =
        Label(s, progress, "Fixed Right Level Text", {110, 70}, {300, 0, 0}, "2", 48, kInk);

    // Broadcast: a tilted backdrop carrying the message, in the band between the header and the
    // board, so praise never hides the groups the player is about to play (even the tallest board,
    // level 6's, leaves the band clear at the steepest tilt).
    GameObject* back = Node(s, fixed, "Fixed Broadcast Background Image", ScreenLayout::kBroadcastSize,
                            ScreenLayout::kBroadcast);
    auto* backImg = back->AddComponent<eng::Image>();
    backImg->color = {0.12f, 0.12f, 0.18f, 0};
    gui->FixedBroadcastBackgroundImage = backImg;
    const eng::Vec2 inner = ScreenLayout::kBroadcastSize - eng::Vec2{24, 24};
    gui->FixedBroadcastImage =
        Picture(s, back, "Fixed Broadcast Image", inner, {0, 0, 0}, {1.0f, 0.86f, 0.3f, 0});
    gui->FixedBroadcastText = Label(s, back, "Fixed Broadcast Text", inner, {0, 0, 0}, "", 42, {0, 0, 0, 0});

    // The hint card stands low, over the fever band (the bar is empty while a hint shows), so it
    // stays clear of the board's near edge.
    for (int i = 0; i < 6; ++i) {
        GameObject* hint =
            Node(s, fixed, "Fixed Tutorial Obj " + std::to_string(i + 1), {1000, 370}, {0, -905, 0});
        Picture(s, hint, "Hint Panel", {1000, 370}, {0, 0, 0}, kWhite);
        Picture(s, hint, "Hint Icon", {100, 100}, {-410, 122, 0}, {1.0f, 0.8f, 0.22f, 1}, "bolt");
        Label(s, hint, "Hint Title", {760, 76}, {40, 130, 0}, kHints[i].title, 54, kInk);
        Label(s, hint, "Hint Body", {940, 150}, {0, 10, 0}, kHints[i].body, kMinTextSize, kInk, false);
        Label(s, hint, "Hint Dismiss", {600, 50}, {0, -135, 0}, "Tap to play", kMinTextSize, kMutedInk);
        hint->SetActive(false);
        gui->FixedTutorialObjsList.push_back(hint);
    }

    auto* finger = Picture(s, fixed, "Fixed Finger Image", {120, 120}, {0, 0, 0}, {1, 1, 1, 0.8f}, "ring");
    finger->SetEnabled(false);
    gui->FixedFingerImage = finger;
    // The press marker rides on the finger picture, which follows the pointer while it is held,
    // so it shows where the finger is rather than in a corner of the screen.
    auto* hand =
        Picture(s, finger->gameObject(), "Fixed Hand Image", {90, 90}, {0, 0, 0}, {1, 1, 1, 0.6f}, "hand");
    hand->SetEnabled(false);
    gui->FixedHandImage = hand;
    // The idle hint's hand, larger and more solid than the touch marker so it reads as a pointer
    // to follow rather than a trace of the player's own finger.
    // A dark, slightly larger hand drawn first under it keeps it readable on the light boards and
    // white batteries.
    auto* hintShadow = Picture(s, fixed, "Fixed Idle Hint Hand Shadow Image", {132, 132}, {0, 0, 0},
                               {0.05f, 0.06f, 0.12f, 0.6f}, "hand");
    hintShadow->SetEnabled(false);
    auto* hintHand =
        Picture(s, fixed, "Fixed Idle Hint Hand Image", {120, 120}, {0, 0, 0}, {1, 1, 1, 0.9f}, "hand");
    hintHand->SetEnabled(false);

    // The win confetti rains from above the view.
    gui->FixedGameSuccessParticle001 = Confetti(s, mainCamera, "Fixed Game Success Particle 001",
                                                {-14, -12, 60}, {1, 0.8f, 0.2f, 1}, {1, 0.35f, 0.5f, 1}, 11);
    gui->FixedGameSuccessParticle002 = Confetti(s, mainCamera, "Fixed Game Success Particle 002",
                                                {14, -12, 60}, {0.3f, 0.8f, 1, 1}, {0.5f, 1, 0.5f, 1}, 23);
    return {hintHand, hintShadow};
}
// ---------------------------------------------------------------------------------------------
// Settings

// One row of the panel: its name on the left, an On/Off switch button on the right.
SettingsPanel::SwitchView SettingsSwitch(eng::Scene& s, GameObject* panel, const std::string& name,
                                         const std::string& title, float y, std::function<void()> onClick) {
    using L = ScreenLayout;
    const float left = -L::kSettingsPanelSize.x / 2 + 60;
    auto* label =
        Label(s, panel, "Settings " + name + " Text", {480, 80}, {left + 240, y, 0}, title, 54, kInk);
    label->alignment = eng::TextAnchor::MiddleLeft;
    GameObject* button = Node(s, panel, "Settings " + name + " Button", L::kSettingsSwitchSize,
                              {L::kSettingsPanelSize.x / 2 - 60 - L::kSettingsSwitchSize.x / 2, y, 0});
    SettingsPanel::SwitchView view;
    auto* img = button->AddComponent<eng::Image>();
    img->color = kGoButton;
    view.Image = img;
    button->AddComponent<eng::Button>()->onClick = std::move(onClick);
    view.StateText = Label(s, button, "Settings " + name + " State Text", L::kSettingsSwitchSize, {0, 0, 0},
                           SettingsPanel::kOnText, 50, kWhite);
    return view;
}

GameObject* WideButton(eng::Scene& s, GameObject* parent, const std::string& name, const std::string& text,
                       float y, Rgba color, std::function<void()> onClick) {
    GameObject* o = Node(s, parent, name, ScreenLayout::kSettingsWideButtonSize, {0, y, 0});
    o->AddComponent<eng::Image>()->color = color;
    o->AddComponent<eng::Button>()->onClick = std::move(onClick);
    Label(s, o, name + " Text", ScreenLayout::kSettingsWideButtonSize, {0, 0, 0}, text, 58, kWhite);
    return o;
}

// The panel over everything else of the screens: a dark backdrop that takes every press (so the
// game underneath sees none, and a press beside the panel closes it), the switches, the restart
// button and a close button.
void BuildSettings(eng::Scene& s, GameObject* root, SettingsPanel* settings) {
    using L = ScreenLayout;
    GameObject* layer = Layer(s, root, "Settings UI Group");
    settings->PanelObj = layer;
    eng::Handle<SettingsPanel> h = settings;
    auto act = [h](void (SettingsPanel::*method)()) {
        return [h, method] {
            if (SettingsPanel* p = h.Get()) (p->*method)();
        };
    };

    GameObject* backdrop = Layer(s, layer, "Settings Backdrop");
    auto* shade = backdrop->AddComponent<eng::Image>();
    shade->sprite = "rect";
    shade->color = {0, 0, 0, 0.62f};
    backdrop->AddComponent<eng::Button>()->onClick = act(&SettingsPanel::DoClosePanel);

    GameObject* panel = Node(s, layer, "Settings Panel", L::kSettingsPanelSize, {0, L::kSettingsPanelY, 0});
    // The panel itself takes presses too, so one between its rows does not close it.
    panel->AddComponent<eng::Image>()->color = kWhite;
    panel->AddComponent<eng::Button>();
    Label(s, panel, "Settings Title Text", {800, 110}, {0, L::kSettingsPanelSize.y / 2 - 100, 0}, "Settings",
          74, kInk);

    float y = L::kSettingsFirstRowY;
    settings->SoundEffectsSwitch = SettingsSwitch(s, panel, "Sound Effects", "Sound effects", y,
                                                  act(&SettingsPanel::DoToggleSoundEffects));
    y -= L::kSettingsRowGap;
    settings->MusicSwitch = SettingsSwitch(s, panel, "Music", "Music", y, act(&SettingsPanel::DoToggleMusic));
    y -= L::kSettingsRowGap;
    settings->VibrationSwitch =
        SettingsSwitch(s, panel, "Vibration", "Vibration", y, act(&SettingsPanel::DoToggleVibration));
    y -= L::kSettingsRowGap;
    settings->RestartLevelButtonObj = WideButton(s, panel, "Settings Restart Level Button", "Restart level",
                                                 y, kStopButton, act(&SettingsPanel::DoRestartLevel));
    WideButton(s, panel, "Settings Close Button", "Close", -L::kSettingsPanelSize.y / 2 + 110, kInk,
               act(&SettingsPanel::DoClosePanel));
    settings->SwitchOnColor = kGoButton;
    layer->SetActive(false);
}
}  // namespace

Screens BuildGameScreens(eng::Scene& s, GameObject* canvas, GameManager* manager) {
    Screens out;
    out.gui = s.CreateObject("GUIHandler")->AddComponent<GUIHandler>();
    out.camera = s.CreateObject("CameraHandler")->AddComponent<CameraHandler>();
    out.theme = s.CreateObject("ThemeHandler")->AddComponent<ThemeHandler>();
    out.settings = s.CreateObject("SettingsPanel")->AddComponent<SettingsPanel>();

    World world = BuildWorld(s, out.camera, out.theme, out);
    out.camera->UICamera = world.uiCamera;
    out.camera->UICanvas = canvas->GetComponent<eng::Canvas>();

    // Screens in drawing order: the home, game and result screens, the overlay, and the settings
    // panel over them all.
    GameObject* screens = Layer(s, canvas, "Screens");
    BuildHome(s, screens, out.gui, out.theme, out.settings, out.homeMoneyText);
    BuildGaming(s, screens, out.gui, out.theme, out.settings, out.gamingMoneyText);
    BuildResult(s, screens, out.gui, manager, world.mainCamera);
    const HintHandImages hintHand = BuildOverlay(s, screens, out.gui, world.mainCamera);
    out.idleHint = s.CreateObject("IdleHint")->AddComponent<IdleHint>();
    out.idleHint->HandImage = hintHand.hand;
    out.idleHint->HandShadowImage = hintHand.shadow;
    out.idleHint->UICanvas = canvas->GetComponent<eng::Canvas>();
    out.idleHint->Settings = out.settings;
    out.idleHint->CanvasPointOf = [](const BatteryBaseController& base) { return BasePressPoint(base); };
    BuildSettings(s, screens, out.settings);
    return out;
}

}  // namespace scene
