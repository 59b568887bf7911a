#include "engine/Object.h"

#include <algorithm>
#include <cassert>

#include "engine/Log.h"

namespace eng {

// ---------------------------------------------------------------------------------------------
// Slot table: every Object owns a slot while it lives; a slot's generation grows each time it is
// reused, so a handle to an old occupant never resolves to the new one.
namespace detail {
// Slot 0 is never handed out: it stays empty at generation 0, which is what an unset handle
// holds. Until the first object makes the table, the view shows that one entry.
namespace {
SlotEntry g_unsetEntry;
}  // namespace
SlotView g_slotView{&g_unsetEntry, 1};
}  // namespace detail

namespace {
using detail::SlotEntry;
struct SlotTable {
    std::vector<SlotEntry> slots{SlotEntry{}};  // slot 0 is never used
    std::vector<uint32_t> freeList;
};
SlotTable& Slots() {
    static SlotTable table;
    return table;
}
}  // namespace

void detail::MarkSlotDying(const Object& o) {
    Slots().slots[o.Slot()].dying = 1;
}

Object::Object() {
    auto& t = Slots();
    if (!t.freeList.empty()) {
        slot_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
        detail::g_slotView = {t.slots.data(), static_cast<uint32_t>(t.slots.size())};
    }
    SlotEntry& e = t.slots[slot_];
    e.gen += 1;
    if (e.gen == 0) e.gen = 1;  // 0 marks an unset handle
    e.ptr = this;
    e.dying = 0;
    gen_ = e.gen;
}

Object::Object(const Object&) : Object() {}

Object::~Object() {
    auto& t = Slots();
    SlotEntry& e = t.slots[slot_];
    e.ptr = nullptr;
    e.dying = 0;
    e.gen += 1;  // outstanding handles now read empty
    if (e.gen == 0) e.gen = 1;
    t.freeList.push_back(slot_);
}

// ---------------------------------------------------------------------------------------------
// Component

const std::string& Component::name() const {
    static const std::string empty;
    return owner_ ? owner_->name() : empty;
}

void Component::SetEnabled(bool on) {
    enabled_ = on;
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !pendingDestroy_ && owner_ && !owner_->IsDestroyed() && owner_->activeInHierarchy();
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::Error("SetParent: an object cannot become a child of its own descendant");
            return;
        }
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (auto* c : children_)
        if (!c->pendingDestroy_ && c->name_ == name) return c;
    return nullptr;
}

int GameObject::SiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

Vec3 GameObject::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void GameObject::SetPosition(Vec3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat GameObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void GameObject::SetRotation(Quat world) {
    localRotation_ = parent_ ? parent_->rotation().Inverse() * world : world;
}

Vec3 GameObject::lossyScale() const {
    return parent_ ? eng::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vec3 GameObject::TransformPoint(Vec3 local) const {
    Vec3 p = localRotation_.Rotate(eng::Scale(localScale_, local)) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 GameObject::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = localRotation_.Inverse().Rotate(p - localPosition_);
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(p.x, localScale_.x), div(p.y, localScale_.y), div(p.z, localScale_.z)};
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    scene_->RegisterCallbacks(raw);
    if (!isTemplate_) raw->Awake();
}

// ---------------------------------------------------------------------------------------------
// Scene

Scene::Scene() = default;

Scene::~Scene() {
    // Children first would be nicer for OnDestroy, but at teardown nothing may call back into a
    // half-dead scene, so components are dropped without callbacks.
    callbackComponents_.clear();
    for (auto& o : objects_) o->components_.clear();
    objects_.clear();
}

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(*this, std::move(name))));
    GameObject* o = objects_.back().get();
    if (parent) {
        o->isTemplate_ = parent->isTemplate_;
        o->SetParent(parent, false);
    }
    return o;
}

GameObject* Scene::CreateTemplate(std::string name) {
    GameObject* o = CreateObject(std::move(name));
    o->isTemplate_ = true;
    templates_.push_back(o);
    return o;
}

GameObject* Scene::FindTemplate(std::string_view name) const {
    for (auto* t : templates_)
        if (t->name_ == name && !t->pendingDestroy_) return t;
    return nullptr;
}

GameObject* Scene::CloneRecursive(const GameObject* src, GameObject* parent, CloneMap& map,
                                  std::vector<GameObject*>& created) {
    GameObject* dst = CreateObject(src->name_);
    dst->tag_ = src->tag_;
    dst->layer_ = src->layer_;
    dst->active_ = src->active_;
    dst->localPosition_ = src->localPosition_;
    dst->localRotation_ = src->localRotation_;
    dst->localScale_ = src->localScale_;
    if (parent) {
        dst->parent_ = parent;
        parent->children_.push_back(dst);
    }
    map.Add(src, dst);
    created.push_back(dst);
    for (auto& c : src->components_) {
        std::unique_ptr<Component> copy = c->Clone();
        if (!copy) {
            Log::Error(std::string("Instantiate: component ") + c->TypeName() + " cannot be copied");
            continue;
        }
        copy->owner_ = dst;
        map.Add(c.get(), copy.get());
        dst->components_.push_back(std::move(copy));
    }
    for (auto* ch : src->children_)
        if (!ch->pendingDestroy_) CloneRecursive(ch, dst, map, created);
    return dst;
}

GameObject* Scene::Instantiate(const GameObject* original, GameObject* parent, bool keepWorld) {
    if (!original || original->pendingDestroy_) {
        Log::Error("Instantiate: the object to copy is missing");
        return nullptr;
    }
    CloneMap map;
    std::vector<GameObject*> created;
    GameObject* root = CloneRecursive(original, nullptr, map, created);
    if (parent) root->SetParent(parent, keepWorld);
    // Handles inside the copy that pointed into the original now point into the copy; only then
    // do the components wake, so Awake already sees a consistent object.
    for (auto* o : created)
        for (auto& c : o->components_) c->RemapReferences(map);
    for (auto* o : created)
        for (auto& c : o->components_) {
            RegisterCallbacks(c.get());
            c->Awake();
        }
    return root;
}

GameObject* Scene::Instantiate(std::string_view templateName, GameObject* parent) {
    GameObject* t = FindTemplate(templateName);
    if (!t) {
        Log::Error(std::string("Instantiate: no template named ") + std::string(templateName));
        return nullptr;
    }
    return Instantiate(t, parent);
}

void Scene::MarkDestroyed(GameObject* obj) {
    if (obj->pendingDestroy_) return;
    obj->pendingDestroy_ = true;
    detail::MarkSlotDying(*obj);
    for (auto& c : obj->components_) {
        c->pendingDestroy_ = true;
        detail::MarkSlotDying(*c);
    }
    for (auto* ch : obj->children_) MarkDestroyed(ch);
}

void Scene::Destroy(GameObject* obj) {
    if (!obj) return;
    MarkDestroyed(obj);
    hasPendingDestroy_ = true;
}

void Scene::Destroy(Component* c) {
    if (!c) return;
    c->pendingDestroy_ = true;
    detail::MarkSlotDying(*c);
    hasPendingDestroy_ = true;
}

void Scene::FlushDestroyed() {
    while (hasPendingDestroy_) {
        hasPendingDestroy_ = false;
        // First the callbacks, while every marked object can still be reached, then the removal.
        std::vector<Component*> dying;
        for (auto& o : objects_)
            for (auto& c : o->components_)
                if (c->pendingDestroy_ && !c->onDestroyCalled_) dying.push_back(c.get());
        for (auto* c : dying) {
            c->onDestroyCalled_ = true;
            c->OnDestroy();
        }
        if (hasPendingDestroy_) continue;  // OnDestroy marked more; collect them too

        bool physicsGone = false;
        for (auto& o : objects_) {
            auto& cs = o->components_;
            cs.erase(std::remove_if(cs.begin(), cs.end(),
                                    [&physicsGone](auto& c) {
                                        if (!c->pendingDestroy_) return false;
                                        if (c->callbacks_ & kCallbackPhysics) physicsGone = true;
                                        return true;
                                    }),
                     cs.end());
        }
        if (physicsGone) ++physicsVersion_;
        for (auto& o : objects_)
            if (o->pendingDestroy_ && o->parent_ && !o->parent_->pendingDestroy_) {
                auto& sib = o->parent_->children_;
                sib.erase(std::remove(sib.begin(), sib.end(), o.get()), sib.end());
            }
        templates_.erase(std::remove_if(templates_.begin(), templates_.end(),
                                        [](GameObject* t) { return t->pendingDestroy_; }),
                         templates_.end());
        objects_.erase(
            std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->pendingDestroy_; }),
            objects_.end());
    }
}

GameObject* Scene::Find(std::string_view name, bool includeInactive) const {
    for (auto& o : objects_)
        if (Searchable(*o, includeInactive) && o->name_ == name) return o.get();
    return nullptr;
}

size_t Scene::ComponentCount() const {
    size_t n = 0;
    for (auto& o : objects_) n += o->components_.size();
    return n;
}

std::vector<GameObject*> Scene::Roots() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->parent_ && !o->pendingDestroy_ && !o->isTemplate_) out.push_back(o.get());
    return out;
}

void Scene::RegisterCallbacks(Component* c) {
    if (c->owner_->isTemplate_) return;
    // Trigger listeners are reached through their object when a contact is reported, not every
    // frame, so only the per-frame callbacks put a component on the dispatch list.
    constexpr uint32_t kPerFrame = kCallbackUpdate | kCallbackFixedUpdate | kCallbackLateUpdate;
    if (c->callbacks_ & kPerFrame) callbackComponents_.emplace_back(c);
    if (c->callbacks_ & kCallbackStart) pendingStart_.emplace_back(c);
    if (c->callbacks_ & kCallbackPhysics) ++physicsVersion_;
}

const std::vector<Component*>& Scene::PhysicsComponents() {
    // Scene order is creation order of the objects, then order on the object. Neither ever changes
    // for two components that both live, so a rebuild only happens when the set changes.
    if (physicsBuiltVersion_ == physicsVersion_) return physicsComponents_;
    physicsBuiltVersion_ = physicsVersion_;
    physicsComponents_.clear();
    for (auto& o : objects_) {
        if (o->isTemplate_) continue;
        for (auto& c : o->components_)
            if (c->callbacks_ & kCallbackPhysics) physicsComponents_.push_back(c.get());
    }
    return physicsComponents_;
}

void Scene::RunPendingStarts() {
    // Starts may add components that want a start of their own; those run in the same call.
    // A component that is inactive now waits until it is active at some frame's start.
    for (;;) {
        std::vector<Handle<Component>> batch;
        batch.swap(pendingStart_);
        if (batch.empty()) return;
        bool ranAny = false;
        std::vector<Handle<Component>> waiting;
        for (auto& h : batch) {
            Component* c = h.Get();
            if (!c || c->pendingDestroy_) continue;
            if (!c->IsActiveAndEnabled()) {
                waiting.push_back(h);
                continue;
            }
            c->Start();
            ranAny = true;
        }
        pendingStart_.insert(pendingStart_.end(), waiting.begin(), waiting.end());
        if (!ranAny) return;
    }
}

void Scene::Dispatch(uint32_t callback) {
    // Snapshot: a callback may add components or destroy objects. The snapshot buffer is reused,
    // so steady-state frames do not allocate.
    dispatchScratch_.clear();
    size_t live = 0;
    for (size_t i = 0; i < callbackComponents_.size(); ++i) {
        Component* c = callbackComponents_[i].Get();
        if (!c) continue;
        callbackComponents_[live++] = callbackComponents_[i];
        if ((c->callbacks_ & callback) && c->IsActiveAndEnabled()) dispatchScratch_.push_back(c);
    }
    callbackComponents_.resize(live);
    for (size_t i = 0; i < dispatchScratch_.size(); ++i) {
        Component* c = dispatchScratch_[i];
        if (!c->IsActiveAndEnabled()) continue;  // switched off by an earlier callback this pass
        if (callback == kCallbackUpdate)
            c->Update();
        else if (callback == kCallbackFixedUpdate)
            c->FixedUpdate();
        else
            c->LateUpdate();
    }
}

void Scene::RunUpdate() {
    Dispatch(kCallbackUpdate);
}
void Scene::RunFixedUpdate() {
    Dispatch(kCallbackFixedUpdate);
}
void Scene::RunLateUpdate() {
    Dispatch(kCallbackLateUpdate);
}

void Scene::BroadcastApplicationPause(bool paused) {
    std::vector<Handle<Component>> targets;
    for (auto& o : objects_)
        if (Searchable(*o, false))
            for (auto& c : o->components_) targets.emplace_back(c.get());
    for (auto& h : targets)
        if (auto* c = h.Get(); c && c->IsActiveAndEnabled()) c->OnApplicationPause(true == paused);
}

}  // namespace eng
