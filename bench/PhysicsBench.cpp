// The physics step and ray casts at the board's size, and heap allocations per call.
//
//   scripts/bench --benchmark_filter=Physics
//
// A 3 x 3 board of battery groups has about 30 base triggers and the finger pointer's trigger;
// the step must cost microseconds and allocate nothing once warmed up. "allocs_per_step" and
// "allocs_per_cast" are exact counts (see AllocCounter.cpp).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "AllocCounter.h"
#include "BenchFolder.h"
#include "engine/Engine.h"
#include "engine/Physics.h"

namespace {

constexpr float kStep = static_cast<float>(eng::Time::kFixedDeltaTime);
constexpr int kBaseLayer = 8;

// Hears every contact, as the bases and the pointer do in the game.
class Counter : public eng::Component {
    ENGINE_COMPONENT(Counter)
  public:
    Counter() { WantCallbacks(eng::kCallbackTrigger); }
    void OnTriggerEnter(eng::Collider*) override { ++heard; }
    void OnTriggerStay(eng::Collider*) override { ++heard; }
    void OnTriggerExit(eng::Collider*) override { ++heard; }
    int64_t heard = 0;
};

// An engine with `bases` trigger boxes laid out in rows of ten, 2 units apart on the floor, and
// a pointer sphere that sweeps over them; plus the kind of objects a real scene has around them.
struct Board {
    bench::Folder folder{"physics"};  // outlives the engine
    eng::Engine engine{Config()};
    eng::GameObject* pointer = nullptr;
    float width = 0, depth = 0;
    int64_t steps = 0;

    eng::Engine::Config Config() {
        eng::Engine::Config c;
        c.dataFolder = folder.path();
        return c;
    }

    explicit Board(int bases) {
        eng::Scene& scene = engine.scene();
        for (int i = 0; i < bases; ++i) {
            eng::GameObject* group = scene.CreateObject("Battery Group Obj " + std::to_string(i));
            group->SetPosition({static_cast<float>(i % 10) * 2, 0, static_cast<float>(i / 10) * 2});
            eng::GameObject* base = scene.CreateObject("Battery Base Obj", group);
            base->SetLayer(kBaseLayer);
            base->AddComponent<Counter>();
            auto* box = base->AddComponent<eng::BoxCollider>();
            box->size = {1.6f, 0.4f, 1.6f};
            box->isTrigger = true;
            scene.CreateObject("Battery Obj", base);  // a battery on it, no collider
        }
        width = 20;
        depth = static_cast<float>((bases + 9) / 10) * 2;
        pointer = scene.CreateObject("Player Mouse Obj");
        pointer->SetTag("Mouse");
        pointer->AddComponent<Counter>();
        auto* sphere = pointer->AddComponent<eng::SphereCollider>();
        sphere->radius = 0.3f;
        sphere->isTrigger = true;
        auto* body = pointer->AddComponent<eng::Rigidbody>();
        body->isKinematic = true;
    }

    // The pointer walks a closed figure over the board in 9 s, entering and leaving bases, so the
    // warm-up has seen every step of it.
    static constexpr int kLoopSteps = 450;
    void MovePointer() {
        const float a = static_cast<float>(steps++ % kLoopSteps) * (6.2831853f / kLoopSteps);
        pointer->SetPosition({width * 0.5f * (1 + std::sin(a)), 0.2f, depth * 0.5f * (1 + std::cos(3 * a))});
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Board board(static_cast<int>(state.range(0)));
    eng::PhysicsWorld& physics = board.engine.physics();
    // Warm-up: two rounds of the pointer's loop, so every list has reached its size.
    for (int i = 0; i < 2 * Board::kLoopSteps; ++i) {
        board.MovePointer();
        physics.Step(kStep);
    }
    const uint64_t before = bench::AllocationCount();
    double contacts = 0;
    for (auto _ : state) {
        board.MovePointer();
        physics.Step(kStep);
        contacts += static_cast<double>(physics.ContactCount());
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] = static_cast<double>(bench::AllocationCount() - before) / steps;
    // Over the whole run, not the last step's: the pointer's loop touches some bases and not others.
    state.counters["contacts_per_step"] = contacts / steps;
    state.counters["contacts_per_sec"] = benchmark::Counter(contacts, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsStep)->ArgName("bases")->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

// The pointer's ray from above onto the base layer: 30 bases, and the pointer itself on another
// layer in the way, left out by the mask.
void BM_PhysicsRaycast(benchmark::State& state) {
    Board board(30);
    board.engine.physics().Step(kStep);
    const int mask = 1 << kBaseLayer;
    int hits = 0, casts = 0;
    eng::Physics::Raycast({0, 10, 0}, {0, -1, 0}, eng::Physics::kInfinity, mask);  // warm-up
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        const float x = static_cast<float>(casts % 20), z = static_cast<float>((casts / 20) % 6);
        ++casts;
        auto hit = eng::Physics::Raycast({x, 10, z}, {0, -1, 0}, eng::Physics::kInfinity, mask);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_cast"] = static_cast<double>(bench::AllocationCount() - before) / n;
    state.counters["hit_rate"] = static_cast<double>(hits) / n;
}
BENCHMARK(BM_PhysicsRaycast)->Unit(benchmark::kNanosecond);

}  // namespace
