#pragma once
// Process-wide access to a root component, found lazily in the scene on first use.

#include <mutex>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "shell/BaseGameScript.h"

template <class T>
class Singleton : public BaseGameScript {
  public:
    // The single live T: the first one the scene search finds, or a new one on a new object
    // named "~" + the type name when there is none. Nothing once the singleton was destroyed.
    static T* Instance() {
        ResetIfNewEngine();
        if (applicationIsQuitting) return nullptr;
        std::lock_guard<std::mutex> guard(_lock);
        if (!_instance.Get()) {
            eng::Scene& scene = eng::Engine::Current().scene();
            _instance = scene.FindObjectOfType<T>();
            size_t count = scene.FindObjectsOfType<T>().size();
            if (count > 1) {
                eng::Log::Error(
                    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                    "Reopenning the scene might fix it._" +
                    std::to_string(count));
            } else if (!_instance.Get()) {
                eng::GameObject* obj = scene.CreateObject("");
                T* created = obj->AddComponent<T>();
                obj->SetName(std::string("~") + created->TypeName());
                _instance = created;
            }
        }
        return _instance.Get();
    }
    static bool IsQuitting() {
        ResetIfNewEngine();
        return applicationIsQuitting;
    }

    void OnDestroy() override {
        ResetIfNewEngine();
        applicationIsQuitting = true;
    }

  protected:
    Singleton() = default;
    Singleton(const Singleton&) = default;

  private:
    // Each engine is one run of the program; a new one (in tests) starts with no instance.
    static void ResetIfNewEngine() {
        if (engineGeneration_ != eng::Engine::Generation()) {
            engineGeneration_ = eng::Engine::Generation();
            _instance.Reset();
            applicationIsQuitting = false;
        }
    }

    static inline eng::Handle<T> _instance;
    static inline std::mutex _lock;
    static inline bool applicationIsQuitting = false;
    static inline uint64_t engineGeneration_ = 0;
};
