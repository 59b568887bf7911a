#pragma once
// Scene objects, components and the handles that game code keeps to them.
//
// Ownership: the Scene owns every GameObject; a GameObject owns its components. Game code keeps
// Handle<T> values, never raw pointers, across frames: a handle resolves through a slot table
// with a generation counter, so once its target is destroyed it reads as empty. Raw pointers are
// fine inside one call.
//
// Destroy() only marks an object; the scene removes marked objects at the end of the frame, after
// which their handles read empty. Marked objects are skipped by callbacks, searches, routines and
// tweens from the moment they are marked.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/TexturePainter.h"

namespace eng {

class GameObject;
class Component;
class Scene;
class Collider;
struct Collision;

// Identity of anything a handle can point at.
class Object {
  public:
    Object();
    Object(const Object&);  // a copy is a new object with a new identity
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return gen_; }

  private:
    uint32_t slot_;
    uint32_t gen_;
};

namespace detail {
// The slot table's current storage, for handle lookups without a call.
struct SlotEntry {
    Object* ptr = nullptr;
    uint32_t gen = 0;
    // Set once Destroy() has marked the occupant, so a hot loop over many handles can skip a
    // dying target without reading the (scattered) object itself.
    uint32_t dying = 0;
};
struct SlotView {
    SlotEntry* data = nullptr;
    uint32_t size = 0;
};
extern SlotView g_slotView;
inline Object* ResolveSlot(uint32_t slot, uint32_t gen) {
    if (slot >= g_slotView.size) return nullptr;
    const SlotEntry& e = g_slotView.data[slot];
    return e.gen == gen ? e.ptr : nullptr;
}
// Whether the target is still there and not marked for destruction. A matching generation means
// the slot still holds the object the handle was made from, so its pointer need not be read.
// An unset handle (slot 0, generation 0) reads as live: it names no object that could go.
inline bool IsLiveSlot(uint32_t slot, uint32_t gen) {
    if (slot >= g_slotView.size) return false;
    const SlotEntry& e = g_slotView.data[slot];
    return ((e.gen ^ gen) | e.dying) == 0;
}
void MarkSlotDying(const Object& o);
}  // namespace detail

template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const T* target) {  // NOLINT: implicit on purpose, like assigning a reference
        if (target) {
            slot_ = target->Slot();
            gen_ = target->Generation();
        }
    }
    template <class U>
    requires std::is_base_of_v<T, U> Handle(const Handle<U>& other)
        : slot_(other.RawSlot()), gen_(other.RawGeneration()) {}

    // The target, or nullptr once it has been destroyed (or was never set).
    T* Get() const {
        if (gen_ == 0) return nullptr;
        return static_cast<T*>(detail::ResolveSlot(slot_, gen_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }
    bool IsSet() const { return gen_ != 0; }  // set once, alive or not
    void Reset() { slot_ = 0, gen_ = 0; }

    uint32_t RawSlot() const { return slot_; }
    uint32_t RawGeneration() const { return gen_; }

  private:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

// Maps objects of a template to their copies while Instantiate runs, so components can point
// their handles at the copies instead of at the template.
class CloneMap {
  public:
    void Add(const Object* from, const Object* to) { map_[from->Slot()] = to; }
    template <class T>
    void Fix(Handle<T>& h) const {
        auto it = map_.find(h.RawSlot());
        if (it != map_.end() && h.Get()) h = Handle<T>(static_cast<const T*>(it->second));
    }

  private:
    std::unordered_map<uint32_t, const Object*> map_;
};

// Frame callbacks a component asks for. Components that want none cost nothing per frame.
enum Callback : uint32_t {
    kCallbackNone = 0,
    kCallbackUpdate = 1 << 0,
    kCallbackFixedUpdate = 1 << 1,
    kCallbackLateUpdate = 1 << 2,
    kCallbackStart = 1 << 3,    // Start() once, before the component's first frame
    kCallbackTrigger = 1 << 4,  // OnTriggerEnter/Stay/Exit for the colliders on the component's object
    // The engine's own colliders and bodies ask for this: the scene lists them for the physics step.
    kCallbackPhysics = 1 << 5,
    // OnCollisionEnter when a solid collider on the component's object starts touching another
    // solid one, where one of the two objects has a Rigidbody (see PhysicsWorld).
    kCallbackCollision = 1 << 6,
};

class Component : public Object {
  public:
    Component() = default;
    Component(const Component&) = default;
    ~Component() override = default;

    GameObject* gameObject() const { return owner_; }
    const std::string& name() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on a live object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // The short class name, e.g. "GameManager".
    virtual const char* TypeName() const = 0;
    // A copy of this component for Instantiate; nullptr when the type is not copyable.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    // After a copy: point handles into the template at the copies.
    virtual void RemapReferences(const CloneMap&) {}

    // Engine callbacks. Per-frame ones run only when asked for with WantCallbacks.
    virtual void Awake() {}  // right after the component is added (or its copy is made)
    virtual void Start() {}  // once, at the next frame's start (see kCallbackStart)
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    // Trigger contacts, reported at the end of each fixed step to the components of both objects
    // when they asked for kCallbackTrigger (see PhysicsWorld for the rules). `other` is the other
    // object's collider, good for the call. On exit it is nullptr once that collider no longer
    // exists (it or its object was destroyed and removed at the end of a frame); a collider that
    // was disabled, or destroyed with its object this frame, or whose object was switched off, is
    // still passed.
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    // A solid contact began (kCallbackCollision); `collision` is good for the call.
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    bool WantsCallback(uint32_t callback) const { return (callbacks_ & callback) != 0; }

    // Lookups relative to this component's object.
    template <class T>
    T* GetComponent() const;

  protected:
    void WantCallbacks(uint32_t callbacks) { callbacks_ |= callbacks; }

  private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool pendingDestroy_ = false;
    bool onDestroyCalled_ = false;
    uint32_t callbacks_ = kCallbackNone;
};

// Put in the body of every concrete component class: names the type and makes it copyable.
#define ENGINE_COMPONENT(Class)                                \
  public:                                                      \
    const char* TypeName() const override {                    \
        return #Class;                                         \
    }                                                          \
    std::unique_ptr<::eng::Component> Clone() const override { \
        return std::make_unique<Class>(*this);                 \
    }                                                          \
                                                               \
  private:

class GameObject : public Object {
  public:
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void SetActive(bool active) { active_ = active; }
    bool IsDestroyed() const { return pendingDestroy_; }
    bool IsTemplate() const { return isTemplate_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Re-parents keeping the world position, rotation and scale unless told otherwise.
    void SetParent(GameObject* parent, bool keepWorld = true);
    GameObject* FindChild(std::string_view name) const;  // direct children only
    int SiblingIndex() const;

    // Transform.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) { localRotation_ = q; }
    Vec3 localEulerAngles() const { return localRotation_.ToEuler(); }
    void SetLocalEulerAngles(Vec3 deg) { localRotation_ = Quat::Euler(deg); }
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 position() const;
    void SetPosition(Vec3 world);
    Quat rotation() const;
    void SetRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().ToEuler(); }
    void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
    Vec3 lossyScale() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy())
            if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : children_)
            if (!ch->pendingDestroy_)
                if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Scene& scene() const { return *scene_; }

  private:
    friend class Scene;
    GameObject(Scene& scene, std::string name);
    void Attach(std::unique_ptr<Component> c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (includeInactive || activeInHierarchy())
            for (auto& c : components_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : children_)
            if (!ch->pendingDestroy_) ch->CollectInChildren(out, includeInactive);
    }

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool pendingDestroy_ = false;
    bool isTemplate_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_ = Vec3::One();
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

class Scene {
  public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Marks the object and its children; they go at the end of the frame.
    void Destroy(GameObject* obj);
    void Destroy(Component* c);
    // Removes everything marked so far (the frame's last step). Objects marked while this runs
    // (from OnDestroy) are removed in the same call.
    void FlushDestroyed();

    // Templates: hierarchies kept out of the live scene, copied whole by Instantiate.
    GameObject* CreateTemplate(std::string name);
    GameObject* FindTemplate(std::string_view name) const;
    GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr, bool keepWorld = false);
    GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr);

    // Searches over the live scene, in creation order; inactive objects skipped unless asked.
    GameObject* Find(std::string_view name, bool includeInactive = false) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& o : objects_) {
            if (!Searchable(*o, includeInactive)) continue;
            for (auto& c : o->components_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        FindObjectsOfType(out, includeInactive);
        return out;
    }
    // The same into a list the caller keeps (it is cleared first), so a search made every frame
    // reuses its storage instead of allocating.
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        for (auto& o : objects_) {
            if (!Searchable(*o, includeInactive)) continue;
            for (auto& c : o->components_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
    }
    std::vector<GameObject*> Roots() const;
    size_t ObjectCount() const { return objects_.size(); }
    // The components of every object held, templates and objects waiting to be removed included.
    size_t ComponentCount() const;

    // The painters of the textures the scene's materials name (the game's art), for renderers.
    TexturePainters& texturePainters() { return texturePainters_; }
    const TexturePainters& texturePainters() const { return texturePainters_; }

    // The components that asked for kCallbackPhysics (colliders and bodies), outside templates, in
    // scene order; destroyed ones stay until they are removed at the end of the frame. The list is
    // rebuilt after such components come or go, which bumps PhysicsVersion, so the physics step can
    // tell when what it derives from the list is out of date.
    const std::vector<Component*>& PhysicsComponents();
    uint64_t PhysicsVersion() const { return physicsVersion_; }

    // Per-frame dispatch (the frame loop calls these).
    void RunUpdate();
    void RunFixedUpdate();
    void RunLateUpdate();
    // Start() for every component that asked for it and has not had it yet.
    void RunPendingStarts();
    void BroadcastApplicationPause(bool paused);

  private:
    friend class GameObject;
    static bool Searchable(const GameObject& o, bool includeInactive) {
        return !o.pendingDestroy_ && !o.isTemplate_ && (includeInactive || o.activeInHierarchy());
    }
    GameObject* CloneRecursive(const GameObject* src, GameObject* parent, CloneMap& map,
                               std::vector<GameObject*>& created);
    void MarkDestroyed(GameObject* obj);
    void Dispatch(uint32_t callback);
    void RegisterCallbacks(Component* c);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> templates_;
    // Components that asked for per-frame callbacks, kept as handles so removal is lazy.
    std::vector<Handle<Component>> callbackComponents_;
    std::vector<Component*> dispatchScratch_;
    std::vector<Handle<Component>> pendingStart_;
    bool hasPendingDestroy_ = false;
    std::vector<Component*> physicsComponents_;
    uint64_t physicsVersion_ = 1;
    uint64_t physicsBuiltVersion_ = 0;
    TexturePainters texturePainters_;
};

}  // namespace eng
