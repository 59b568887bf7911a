/*
 * Shows one named layer of the game in front of the camera. BuildShowcase only adds a director
 * object to the scene and gives it the name; the layout itself waits until LateUpdate finds a
 * camera and half a second has passed. The director then builds the layout for that name once, and
 * on later frames moves what needs moving. Moving objects are held by handles that stay empty in
 * the other showcases, so one update routine serves them all.
 */
#include "scene/Showcase.h"

#include <cmath>
#include <string>

#include "economy/AdHandler.h"
#include "economy/CharacterController.h"
#include "economy/HealthBarController.h"
#include "economy/MergeHandler.h"
#include "economy/SummonController.h"
#include "economy/UIGiftController.h"
#include "engine/CameraRig.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "presentation/CircleEdgeCollider2D.h"
#include "presentation/GhostModel.h"
#include "presentation/Rotate.h"
#include "presentation/SpriteShineController.h"
#include "presentation/TextShineController.h"
#include "presentation/UIGuidHandler.h"
#include "puzzle/PlayerSaver.h"
#include "scene/BoardTemplates.h"
#include "scene/JoystickScene.h"
#include "scene/MergeBoardScene.h"
#include "scene/SceneKit.h"
#include "shell/GameHandler.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"

namespace {
using eng::GameObject;
using eng::Vec3;

// Runs the showcase: lays it out once the home screen's camera is in place, then keeps what it
// shows moving.
class ShowcaseDirector : public eng::Component {
    ENGINE_COMPONENT(ShowcaseDirector)
  public:
    ShowcaseDirector() { WantCallbacks(eng::kCallbackLateUpdate); }
    // Filled in after AddComponent returns, so the constructor can't use it; Build reads it on a
    // later frame.
    std::string name;
    void LateUpdate() override;

  private:
    void Build(Vec3 centre, const GameObject& camera);
    void BuildMergeBoard(Vec3 centre);
    void BuildFighters(Vec3 centre);
    void BuildEffects(Vec3 centre);
    void BuildGuide(const GameObject& camera);
    // Asked every frame: where the home screen's camera is, and what the guide's target circles.
    eng::Camera* MainCamera() { return mainCamera_.Get(gameObject()->scene()); }
    eng::MainCameraLookup mainCamera_;
    // Set once Build has been called, even if a layout gave up early for want of a board or
    // canvas, so a layout is not tried twice.
    bool built_ = false;
    // `mover_` is set by the effects showcase and `guideTarget_` by the guide. An empty handle
    // makes LateUpdate skip that movement.
    eng::Handle<GameObject> mover_, guideTarget_;
    // Radians, growing by one per second of frame time.
    float angle_ = 0;
};

void ShowcaseDirector::LateUpdate() {
    eng::Engine& e = eng::Engine::Current();
    const float dt = static_cast<float>(e.time().deltaTime);
    if (!built_) {
        eng::Camera* camera = MainCamera();
        // The home screen is up and the camera has taken its place.
        if (!camera || e.time().time < 0.5) return;
        const GameObject& cam = *camera->gameObject();
        // The centre lies 30 units along the camera's forward axis. A camera at (0, 30, 0) looking
        // straight down gives (0, 0, 0).
        Build(cam.position() + cam.rotation().Rotate({0, 0, 1}) * 30, cam);
        built_ = true;
        // Movement starts on the next frame, after the new objects have been through one frame
        // where they were placed.
        return;
    }
    GameSaver* gs = Registry::Saver();
    MergeHandler* board = gs ? gs->GetMergeHandler() : nullptr;
    PlayerSaver* players = gs ? gs->GetPlayerSaver() : nullptr;
    // Any missing link leaves a null here, and the drag is skipped for this frame. These are
    // looked up again on each frame, so nothing stale is kept.
    GameObject* finger = players ? players->PlayerMouseObj.Get() : nullptr;
    // The character is carried 4 units below the finger object, and only while a drag is on and
    // that object is active.
    if (board && board->isDraggingCharacter && finger && finger->activeInHierarchy())
        board->DoMoveDraggingCharacter(finger->position() - Vec3{0, 4, 0});
    angle_ += dt;
    if (GameObject* m = mover_.Get()) {
        // An ellipse 4 units to each side in x and 2 in z around the effects root. The angle is
        // doubled, so a lap takes pi seconds, about 3.1. It begins near (4, 0, 0), where the model
        // was built, so there is no visible jump.
        m->SetLocalPosition({std::cos(angle_ * 2) * 4, 0, std::sin(angle_ * 2) * 2});
    }
    if (GameObject* t = guideTarget_.Get()) {
        // A quarter turn round the camera every two seconds: right, above, behind, left.
        eng::Camera* camera = MainCamera();
        if (camera) {
            const GameObject& cam = *camera->gameObject();
            // Whole two-second steps, wrapped at four: at 7 s, 3.5 truncates to 3 (left), and at 9
            // s, 4.5 truncates to 4, which wraps to 0 (right).
            const int phase = static_cast<int>(e.time().time / 2) % 4;
            // Offsets are in the camera's own axes (right, up, forward) and are turned by its
            // rotation below, so they hold whichever way the camera faces. The negative z puts the
            // third one behind the view.
            const Vec3 offsets[] = {{60, 0, 20}, {0, 80, 20}, {5, 3, -20}, {-60, -10, 20}};
            t->SetPosition(cam.position() + cam.rotation().Rotate(offsets[phase]));
        }
    }
}

// The strings must match those in ShowcaseNames. A name listed there but not handled here would be
// accepted and then show nothing.
void ShowcaseDirector::Build(Vec3 centre, const GameObject& camera) {
    if (name == "merge-board") BuildMergeBoard(centre);
    if (name == "fighters") BuildFighters(centre);
    if (name == "effects") BuildEffects(centre);
    if (name == "guide") BuildGuide(camera);
}

// The board comes first because the ground, the gift and the button all depend on it. If it can't
// be built, nothing else is added.
void ShowcaseDirector::BuildMergeBoard(Vec3 centre) {
    eng::Scene& s = eng::Engine::Current().scene();
    MergeHandler* board = scene::BuildMergeBoard(s, scene::MergeBoardLayout::kSlotCount,
                                                 scene::MergeBoardLayout::kColumns, centre);
    if (!board) return;
    // Ground under the board, so the finger's ray finds it as it finds the floor.
    GameObject* ground = s.CreateObject("Merge Board Ground", board->PlayerMergeSlotObj.Get());
    ground->SetLayer(scene::BoardLayout::kGroundLayer);
    // The ground is 0.2 thick, so its top is at -0.4, exactly the underside of the slot cubes. At
    // 12 by 8 it reaches past the 9 by 5.8 area that the default slots cover.
    ground->SetLocalPosition({0, -0.5f, 0});
    ground->AddComponent<eng::BoxCollider>()->size = {12, 0.2f, 8};
    // Characters are spawned before the gift is made, so they have their slots by the time the
    // gift takes an empty one.
    board->DoLevelPredebutSpawn();
    if (GameSaver* gs = Registry::Saver())
        if (AdHandler* ads = gs->GetAdHandler()) ads->DoCreateNewUIGift();
    // The summon button, with the price on it.
    GameObject* canvas = s.Find("Canvas");
    // Without a canvas the board still works, but has no summon button or price label.
    if (!canvas) return;
    GameObject* button = s.CreateObject("Showcase Summon Button", canvas);
    auto* rect = button->AddComponent<eng::RectTransform>();
    rect->sizeDelta = {420, 150};
    rect->SetAnchoredPosition({0, -520});
    button->AddComponent<eng::Image>()->color = {0.12f, 0.45f, 0.25f, 1};
    // The click handler holds a handle, not a raw pointer, because it can run long after this
    // method returns. If the board is gone by then, the click does nothing.
    eng::Handle<MergeHandler> h = board;
    button->AddComponent<eng::Button>()->onClick = [h] {
        if (MergeHandler* b = h.Get()) b->DoClickButtonPlayerCharacterSpawn();
    };
    GameObject* label = s.CreateObject("Showcase Summon Price Text", button);
    auto* labelRect = label->AddComponent<eng::RectTransform>();
    labelRect->sizeDelta = {420, 150};
    auto* text = label->AddComponent<eng::Text>();
    text->fontSize = 64;
    text->color = {1, 1, 1, 1};
    text->alignment = eng::TextAnchor::MiddleCenter;
    // The current price is written here so the label isn't blank at first; the text is then handed
    // to the board through SummonPriceText.
    text->text = std::to_string(board->NowSummonPrice);
    board->SummonPriceText = text;
}

// Fighters are taken from a real three-slot board set 6 units further along z, then moved into the
// arena, so they go through the same spawn and summon steps as the board's own characters.
void ShowcaseDirector::BuildFighters(Vec3 centre) {
    eng::Scene& s = eng::Engine::Current().scene();
    MergeHandler* board = scene::BuildMergeBoard(s, 3, 3, centre + Vec3{0, 0, 6});
    if (!board) return;
    GameObject* arena = s.CreateObject("Fighter Arena");
    arena->SetPosition(centre);
    const float half = 6;
    // Each pair is a centre and a size. Walls are 1 thick and centred 6.5 out, so their inner
    // faces stand exactly 6 from the middle. Their length of 14 reaches 7 each way and closes the
    // corners.
    const Vec3 walls[][2] = {{{-half - 0.5f, 1, 0}, {1, 2, 2 * half + 2}},
                             {{half + 0.5f, 1, 0}, {1, 2, 2 * half + 2}},
                             {{0, 1, -half - 0.5f}, {2 * half + 2, 2, 1}},
                             {{0, 1, half + 0.5f}, {2 * half + 2, 2, 1}}};
    for (const auto& w : walls) {
        GameObject* wall = scene::Mesh(s, arena, "Fighter Arena Wall", eng::PrimitiveMesh::Box, w[0], w[1],
                                       scene::NewMaterial("Arena Wall", {0.35f, 0.38f, 0.45f, 1}));
        wall->AddComponent<eng::BoxCollider>();
    }
    const Vec3 starts[] = {{-3, 1, -2}, {2, 1, 3}, {3, 1, -3}};
    const Vec3 heading[] = {{1, 0, 0.4f}, {-0.3f, 0, -1}, {-1, 0, 0.7f}};
    for (int i = 0; i < 3; ++i) {
        // Passes {1, 0}, {3, 1} and {5, 2}. The second number is the index of the slot that the
        // next line reads to find the new character.
        board->DoSpawnPredebutCharacter({i * 2 + 1, i});
        UISlotController* slot = board->PlayerMergeSlotsList[i].Get();
        UICharacterController* c = slot ? slot->NowFitUICharacterController.Get() : nullptr;
        SummonController* summon = c ? c->NowSummonCharacterController.Get() : nullptr;
        CharacterController* fighter = summon ? summon->ConnectedCharacterController.Get() : nullptr;
        // A null at any step from slot to fighter ends up here, so one failed spawn skips that
        // fighter and the others still appear.
        if (!fighter) continue;
        // Order matters: the body is kinematic until summoned, the start position is relative to
        // the arena and so needs the new parent first, and the velocity is set last so that
        // neither summoning nor Init can overwrite it.
        summon->DoSummonCharacter();
        fighter->gameObject()->SetParent(arena);
        fighter->gameObject()->SetLocalPosition(starts[i]);
        fighter->Init(0, c);
        if (eng::Rigidbody* body = fighter->CharacterRigid.Get())
            body->velocity = heading[i] * (8.0f / eng::Length(heading[i]));
        // A health bar over each, at a different health.
        GameObject* barObj = s.CreateObject("Fighter Health Bar", fighter->gameObject());
        barObj->SetLocalPosition({0, 2.2f, 0});
        auto* bar = barObj->AddComponent<HealthBarController>();
        GameObject* back = s.CreateObject("Fighter Health Bar Background", barObj);
        back->SetLocalScale({2.2f, 0.4f, 1});
        auto* backSprite = back->AddComponent<eng::SpriteRenderer>();
        backSprite->sprite = "rect";
        backSprite->color = {0.1f, 0.1f, 0.12f, 1};
        GameObject* fill = s.CreateObject("Fighter Health Bar Fill", barObj);
        // The fill sits slightly in front of the background and has a higher sorting order, so the
        // two flat sprites don't compete for the same depth.
        fill->SetLocalPosition({0, 0, -0.01f});
        fill->SetLocalScale({2.0f, 0.28f, 1});
        auto* fillSprite = fill->AddComponent<eng::SpriteRenderer>();
        fillSprite->sprite = "rect";
        fillSprite->sortingOrder = 1;
        GameObject* label = s.CreateObject("Fighter Health Bar Text", barObj);
        label->SetLocalPosition({0, 0.5f, 0});
        auto* text = label->AddComponent<eng::TextMesh>();
        text->fontSize = 40;
        text->characterSize = 0.012f;
        bar->HealthBar = fillSprite;
        bar->BackgroundsList.push_back(backSprite);
        bar->BarText = text;
        bar->CutOffMaterial = std::make_shared<eng::Material>();
        bar->MaxHealth = bar->DefaultHealth = 100;
        // Runs after the sprites, text and limits are set, and before the damage, which a later
        // reset would wipe out. The hits are 0, 35 and 70 against a maximum of 100.
        bar->ResetHealth();
        bar->DoDamage(i * 35);
    }
}

void ShowcaseDirector::BuildEffects(Vec3 centre) {
    eng::Scene& s = eng::Engine::Current().scene();
    GameObject* root = s.CreateObject("Effects Showcase");
    root->SetPosition(centre);
    // The trail object is a sibling of the model, not its child, so it stays put while the model
    // circles.
    GameObject* trail = s.CreateObject("Ghost Trail", root);
    GameObject* model =
        scene::Mesh(s, root, "Ghost Model", eng::PrimitiveMesh::RoundedBox, {4, 0, 0}, {1.5f, 1.5f, 1.5f},
                    scene::NewMaterial("Ghost Model", {0.3f, 0.7f, 1.0f, 0.9f}));
    auto* ghost = model->AddComponent<GhostModel>();
    ghost->Parent = trail;
    ghost->spacing = 2;
    ghost->trailSize = 12;
    auto* spin = model->AddComponent<Korvane::Visual::Rotate>();
    spin->eulerAngles = {0, 120, 60};
    // LateUpdate moves the model through this handle, in the local space of the effects root.
    mover_ = model;
    GameObject* shine = s.CreateObject("Shining Sprite", root);
    shine->SetLocalPosition({0, 3, 0});
    shine->SetLocalScale({3, 3, 3});
    auto* sprite = shine->AddComponent<eng::SpriteRenderer>();
    sprite->sprite = "star";
    sprite->color = {1.0f, 0.85f, 0.2f, 1};
    sprite->faceCamera = true;
    shine->AddComponent<SpriteShineController>()->sprite = sprite;
    GameObject* circle = s.CreateObject("Circle Edge Collider", root);
    // The plain edge collider is added first, so it is already on the object when the circle
    // component is added and drawn.
    circle->AddComponent<eng::EdgeCollider2D>();
    auto* edge = circle->AddComponent<CircleEdgeCollider2D>();
    edge->fillAmount = 100;
    // Called after fillAmount is set, so the outline is drawn with that value.
    edge->DrawCollider();
    // The label is the one part that needs a canvas; without it the world effects still appear.
    if (GameObject* canvas = s.Find("Canvas")) {
        GameObject* label = s.CreateObject("Shining Label", canvas);
        auto* rect = label->AddComponent<eng::RectTransform>();
        rect->sizeDelta = {800, 120};
        rect->SetAnchoredPosition({0, -700});
        auto* text = label->AddComponent<eng::Text>();
        text->text = "Effects";
        text->fontSize = 72;
        text->color = {1, 1, 1, 1};
        text->alignment = eng::TextAnchor::MiddleCenter;
        label->AddComponent<TextShineController>();
    }
}

// The target has no position of its own here; LateUpdate places it around the camera from the next
// frame on. It is assigned before Init so that the arrow starts with something to point at.
void ShowcaseDirector::BuildGuide(const GameObject&) {
    eng::Scene& s = eng::Engine::Current().scene();
    GameObject* canvas = s.Find("Canvas");
    if (!canvas) return;
    UIGuidHandler* guide = scene::BuildGuide(s, canvas);
    GameObject* target = s.CreateObject("Guide Target");
    guide->target = target;
    guideTarget_ = target;
    guide->Init();
}
}  // namespace

namespace scene {

const std::vector<std::string>& ShowcaseNames() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<std::string> kNames = {"merge-board", "fighters", "effects", "guide"};
    return kNames;
}

// The match is exact, including case and the hyphen in "merge-board".
bool IsShowcaseName(std::string_view name) {
    for (const auto& n : ShowcaseNames())
        if (n == name) return true;
    return false;
}

// True means the name is known and a director was added, not that the layout is already there. An
// unknown name leaves the scene untouched.
bool BuildShowcase(eng::Engine& engine, GameHandler*, std::string_view name) {
    if (!IsShowcaseName(name)) return false;
    auto* director = engine.scene().CreateObject("Showcase")->AddComponent<ShowcaseDirector>();
    // Copied into a string because the director reads it frames later, when the caller's text may
    // no longer exist.
    director->name = std::string(name);
    return true;
}

}  // namespace scene
