/*
 * Runs a character's body in the level: its look and star label copied from its merge-board
 * counterpart, its constant-speed bouncing, its death, and the trail of fading decals behind it.
 * Initialisation links the board character first, since the look and the label are read from it,
 * and then builds the decal pool that the trail routine draws on. The routine sleeps until the
 * character has moved far enough from the last trail point, then has the gap filled with pooled
 * decals. It ends with the game or with the character's death.
 */
#include "economy/CharacterController.h"

#include <cmath>
#include <string>

#include "economy/MergeHandler.h"
#include "economy/UICharacterController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "puzzle/PlayerController.h"
#include "puzzle/PlayerSaver.h"
#include "shell/GameSaver.h"
#include "shell/Registry.h"
#include "tech/DatastoreHandler.h"
#include "tech/TechHandler.h"

namespace {
// Without a saver the game counts as still running.
bool GameEnded() {
    GameSaver* gs = Registry::Saver();
    return gs && gs->isGameEnd;
}

float Dot(eng::Vec3 a, eng::Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

eng::Routine DecalTrail(CharacterController* self) {
    for (;;) {
        if (GameEnded()) co_return;
        // The wait can outlast the level, so the end of the game is tested again after it;
        // otherwise one more stretch of decals could be laid on a finished level.
        co_await eng::WaitUntil([self] {
            return eng::Length(self->gameObject()->position() - self->LastDecalPoint()) >
                   CharacterController::kDecalSpacing;
        });
        if (GameEnded()) co_return;
        self->LayDecalsTo(self->gameObject()->position());
    }
}
}  // namespace

void CharacterController::Init(int, UICharacterController* fitUICharacterController) {
    NowFittedUICharacterController = fitUICharacterController;
    DoDisplayCharacter();
    if (eng::TextMesh* label = StarAmountText.Get())
        originalAmountTextScale = label->gameObject()->localScale();
    DoRefreshNowAmountText(false);
    if (PlayerController* body = CharacterPlayerController.Get()) body->Init();
    // The routine starts only when the pool exists. Preparing also sets the trail's starting
    // point, which the routine's first wait measures from.
    if (PrepareDecalTrail()) StartRoutine("DecalTrail", DecalTrail(this));
    BaseGameScript::Init();
}

// Shop index 0 shows the body's own mesh, and index n shows entry n − 1 of the skin list: index 2
// enables entry 1 and turns the others off. An index past the end of the list shows neither.
// Without a board character or its material, the meshes keep the materials they have.
void CharacterController::DoDisplayCharacter() {
    PlayerController* body = CharacterPlayerController.Get();
    eng::MeshRenderer* mesh = body ? body->PlayerMesh.Get() : nullptr;
    UICharacterController* board = NowFittedUICharacterController.Get();
    eng::MeshRenderer* boardMesh = board ? board->CharacterMesh.Get() : nullptr;
    std::shared_ptr<eng::Material> material = boardMesh ? boardMesh->material : nullptr;
    if (mesh && material) mesh->material = material;
    auto* ds = TechHandler::DatastoreHandler();
    const int skin = ds ? ds->GameDatabase().ShopNowChooseItemIndex : 0;
    if (mesh) mesh->SetEnabled(skin == 0);
    for (size_t i = 0; i < SkinMeshsList.size(); ++i) {
        eng::MeshRenderer* extra = SkinMeshsList[i].Get();
        if (!extra) continue;
        const bool shown = skin >= 1 && static_cast<size_t>(skin - 1) == i;
        extra->gameObject()->SetActive(shown);
        if (shown && material) extra->material = material;
    }
}

void CharacterController::DoRefreshNowAmountText(bool isFlashRed) {
    UICharacterController* board = NowFittedUICharacterController.Get();
    if (eng::TextMesh* label = StarAmountText.Get())
        label->text = std::to_string(board ? board->NowStarAmount : 0);
    DoFlashAmountText(isFlashRed);
}

void CharacterController::DoFlashAmountText(bool isRed) {
    eng::TextMesh* label = StarAmountText.Get();
    if (!label) return;
    eng::GameObject* obj = label->gameObject();
    eng::Tweens& tweens = eng::Engine::Current().tweens();
    // An earlier flash is cancelled and the enlarged size is taken from the stored scale, not the
    // current one, so quick repeated flashes do not grow the label step by step.
    tweens.Cancel(obj);
    obj->SetLocalScale(originalAmountTextScale * 1.5f);
    label->color = isRed ? eng::Rgba{1, 0, 0, 1} : eng::Rgba{0, 1, 0, 1};
    eng::Handle<eng::TextMesh> h = label;
    tweens.Scale(obj, originalAmountTextScale, 0.2f).SetOnComplete([h] {
        if (eng::TextMesh* t = h.Get()) t->color = {1, 1, 1, 1};
    });
}

// Hides only the label and the mesh, and leaves the character's own object active. Decals already
// laid are separate objects and still fade on their own tweens.
void CharacterController::DoCharacterDeath() {
    if (eng::TextMesh* label = StarAmountText.Get()) label->gameObject()->SetActive(false);
    PlayerController* body = CharacterPlayerController.Get();
    if (eng::GameObject* meshObj = body ? body->PlayerMeshObj.Get() : nullptr) meshObj->SetActive(false);
    if (eng::ParticleSystem* p = DeathParticle.Get()) p->Play();
    StopDecalTrail();
}

void CharacterController::DoSummonCharacter() {
    // If the level has no targets object the character keeps its present parent, but its body is
    // released all the same.
    if (eng::GameObject* targets = MergeHandler::LevelTargets()) gameObject()->SetParent(targets);
    // On the board the body is held still; in the level it moves.
    if (eng::Rigidbody* body = CharacterRigid.Get()) body->isKinematic = false;
}

// Mirrors v about the surface with normal n, which must have unit length, and then sets the speed
// to kBounceSpeed. For v = (3, -4, 0) and n = (0, 1, 0) the dot product is -4, the mirrored vector
// is (3, 4, 0) with length 5, and the result points along (0.6, 0.8, 0).
eng::Vec3 CharacterController::BounceVelocity(eng::Vec3 v, eng::Vec3 n) {
    const eng::Vec3 r = v - n * (2 * Dot(v, n));
    const float length = eng::Length(r);
    // Written as a negated comparison so that a NaN length is caught too. A near-zero or
    // non-finite vector has no usable direction, and dividing by its length would spread bad
    // values into the body's velocity.
    if (!(length > 0.00001f) || !std::isfinite(length)) return {};
    return r * (kBounceSpeed / length);
}

// Each new contact sets the speed afresh, so the character neither loses nor gains speed over many
// bounces.
void CharacterController::OnCollisionEnter(const eng::Collision& collision) {
    if (eng::Rigidbody* body = CharacterRigid.Get())
        body->velocity = BounceVelocity(body->velocity, collision.normal);
}

// ---------------------------------------------------------------------------------------------
// The decal trail

bool CharacterController::PrepareDecalTrail() {
    // The trail starts from the present position, so moves made before this call leave no decals.
    lastSpawnPoint_ = gameObject()->position();
    decalPoolIndex_ = 0;
    // Decals from an earlier call are destroyed first, so initialising again does not pile up
    // pools. If no template is found the pool stays empty, and LayDecalsTo then returns at once.
    for (auto& h : decalPool_)
        if (eng::GameObject* d = h.Get()) d->scene().Destroy(d);
    decalPool_.clear();
    GameSaver* gs = Registry::Saver();
    PlayerSaver* players = gs ? gs->GetPlayerSaver() : nullptr;
    eng::GameObject* templ = players ? players->PlayerDecalTemplate.Get() : nullptr;
    if (!templ) {
        eng::Log::Warning("[CharacterController] no decal template; the character leaves no trail");
        return false;
    }
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* root = MergeHandler::LevelRoot();
    for (int i = 0; i < kDecalPoolSize; ++i) {
        // The decals hang under the level root, or failing that beside the character, and not
        // under the character itself; as its children they would move along with it instead of
        // staying behind.
        eng::GameObject* decal = scene.Instantiate(templ, root ? root : gameObject()->parent());
        decal->SetActive(false);
        decalPool_.push_back(decal);
    }
    return true;
}

void CharacterController::LayDecalsTo(eng::Vec3 current) {
    if (decalPool_.empty()) return;
    // In double precision, so a long jump neither overflows the length nor loses the spacing.
    const double bx = double(lastSpawnPoint_.x) - current.x, by = double(lastSpawnPoint_.y) - current.y,
                 bz = double(lastSpawnPoint_.z) - current.z;
    const double d = std::sqrt(bx * bx + by * by + bz * bz);
    if (!std::isfinite(d)) {
        // A jump to or from a non-finite place: nothing to lay between; start over from here.
        eng::Log::Warning(
            "[CharacterController] the character jumped by a non-finite distance; trail restarted");
        lastSpawnPoint_ = current;
        return;
    }
    if (d >= kDecalSpacing) {
        // Decals at d, d − 0.5, … down to the last one not below 0.5, farthest first. Only the
        // last pool-full of them can stay (each reuses the oldest), so a long jump lays just
        // those, the ones nearest the character: the nearest sits at 0.5 + (d − 0.5) mod 0.5.
        const double steps = std::floor((d - kDecalSpacing) / kDecalSpacing) + 1;
        // Compared as a double before the cast, because after a huge jump the step count may not
        // fit an int.
        const int count = steps < kDecalPoolSize ? static_cast<int>(steps) : kDecalPoolSize;
        const double nearest = kDecalSpacing + std::fmod(d - kDecalSpacing, double(kDecalSpacing));
        eng::Tweens& tweens = eng::Engine::Current().tweens();
        for (int j = count - 1; j >= 0; --j) {
            // Turns the distance into a fraction of the whole way: for d = 1.3 the two decals get
            // 1 and about 0.62. d is at least the spacing here, so the division is by a positive
            // number.
            const double b = (nearest + j * double(kDecalSpacing)) / d;
            eng::GameObject* decal = decalPool_[static_cast<size_t>(decalPoolIndex_)].Get();
            decalPoolIndex_ = (decalPoolIndex_ + 1) % kDecalPoolSize;
            if (!decal) continue;
            decal->SetPosition({static_cast<float>(current.x + bx * b),
                                static_cast<float>(current.y + by * b),
                                static_cast<float>(current.z + bz * b)});
            decal->SetLocalScale(eng::Vec3::One());
            decal->SetActive(true);
            // A reused decal may still have its previous fade pending, which would shrink and hide
            // it too early.
            tweens.Cancel(decal);
            eng::Handle<eng::GameObject> h = decal;
            // The decal stays at full size for the delay, then shrinks to nothing and is switched
            // off until its turn in the pool comes again.
            tweens.Scale(decal, {0, 0, 0}, kDecalVanishTime).SetDelay(kDecalStayTime).SetOnComplete([h] {
                if (eng::GameObject* o = h.Get()) o->SetActive(false);
            });
        }
    }
    decalPoolIndex_ = (decalPoolIndex_ + 1) % kDecalPoolSize;
    // The next stretch is measured from the character's position, not from the nearest decal, so
    // the gap left between the two is not carried over.
    lastSpawnPoint_ = current;
}

void CharacterController::StopDecalTrail() {
    // The name must match the one given to StartRoutine in Init, as the routine is found by it.
    StopRoutine("DecalTrail");
}

bool CharacterController::IsDecalTrailRunning() const {
    return IsRoutineRunning("DecalTrail");
}

// Redirects the handles of a cloned character through the clone map. The board character and the
// decal pool are not among them, because Init and PrepareDecalTrail set those for each character.
// A new handle to one of the character's own parts needs a line here too.
void CharacterController::RemapReferences(const eng::CloneMap& map) {
    map.Fix(CharacterRigid);
    map.Fix(CharacterPlayerController);
    map.Fix(StarAmountText);
    map.Fix(DeathParticle);
    for (auto& h : SkinMeshsList) map.Fix(h);
}
