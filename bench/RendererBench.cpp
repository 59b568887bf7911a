// The GL renderer's cost per frame, offscreen on whatever GL the machine has (Mesa's llvmpipe on
// CI, so the "Finished" numbers are a software rasteriser's and say little about a real GPU).
//
//   .../Submit    CPU time of Render() alone: walking the scene, text layout, uniforms and draw
//                 calls. The GL queue is drained with glFinish outside the timed region, so the
//                 previous frame's rasterisation never lands in this one.
//   .../Finished  Render() plus glFinish: the whole frame, rasterisation included.
//
// Frames are 1125 × 2436, the canvas's reference size (Size:0), or 425 × 921, the window's
// default size under the virtual screen of scripts/bench-window (Size:1). Run with scripts/bench
// --benchmark_filter=Render.
//
// The scenes: the home screen as it starts up, level 13 in play (its board laid out, the start
// animation over, nothing moving), and a wall of 1000 meshes. Each frame draws the same scene
// again, so these are the figures of an unchanged screen.
//
// Counters, per frame: draw_calls, vertices (drawn by index), mesh_uploads, stream_uploads
// (vertex streams sent to the driver) and text_layouts (labels laid out afresh) as the renderer
// counts them: an unchanged scene should upload and lay out nothing; allocations, heap
// allocations made during the frame (zero on an unchanged screen); own_ms, the renderer's own
// work (walking the scene, layout, sorting, building streams); render_thread_cpu_ms, the CPU time
// of the thread that calls Render (our own work plus the driver's on that thread, so
// render_thread_cpu_ms - own_ms is the driver's share of it), and driver_threads_cpu_ms, the CPU
// the rest of the process spent meanwhile (Mesa's rasteriser threads with llvmpipe; about zero
// on a GPU).

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "AllocCounter.h"
#include "BenchFolder.h"
#include "desktop/GlContext.h"
#include "engine/Engine.h"
#include "engine/Render.h"
#include "gles/GlRenderer.h"
#include "scene/StartupScene.h"

namespace {

struct FrameSize {
    int width, height;
};
constexpr FrameSize kSizes[] = {{1125, 2436}, {425, 921}};

double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Offscreen {
    explicit Offscreen(FrameSize size) : gl(eng::GlContext::CreateOffscreen(size.width, size.height)) {}
    eng::GlContext::Result gl;
    std::unique_ptr<eng::Renderer> renderer = gl.context ? eng::CreateGlRenderer() : nullptr;
};

// state.range(0): 1 to wait for each frame to be rasterised (glFinish) in the timed region;
// state.range(1): the frame size, an index into kSizes.
void Run(benchmark::State& state, eng::Scene& scene) {
    const bool finish = state.range(0) != 0;
    const FrameSize size = kSizes[state.range(1)];
    Offscreen off(size);
    if (!off.renderer) {
        state.SkipWithError(("no offscreen GL: " + off.gl.error).c_str());
        return;
    }
    // Glyphs and buffers; and the driver's own first-use work (a software rasteriser compiles a
    // shader's variants as it meets them, over the first frames at a size), left out of the
    // allocations counted below.
    for (int i = 0; i < 60; ++i) {
        off.renderer->Render(scene, size.width, size.height);
        glFinish();
    }
    eng::RenderStats sum;
    int64_t frames = 0;
    uint64_t allocations = 0;
    const double thread0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), process0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        const uint64_t before = bench::AllocationCount();
        off.renderer->Render(scene, size.width, size.height);
        allocations += bench::AllocationCount() - before;
        if (finish) {
            glFinish();
        } else {
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
        const eng::RenderStats frame = off.renderer->LastFrameStats();
        sum.drawCalls += frame.drawCalls;
        sum.vertices += frame.vertices;
        sum.meshUploads += frame.meshUploads;
        sum.streamUploads += frame.streamUploads;
        sum.textLayouts += frame.textLayouts;
        sum.prepareMs += frame.prepareMs;
        ++frames;
    }
    const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0;
    const double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
    const double n = static_cast<double>(std::max<int64_t>(1, frames));
    state.counters["draw_calls"] = sum.drawCalls / n;
    state.counters["vertices"] = static_cast<double>(sum.vertices) / n;
    state.counters["mesh_uploads"] = sum.meshUploads / n;
    state.counters["stream_uploads"] = sum.streamUploads / n;
    state.counters["text_layouts"] = sum.textLayouts / n;
    state.counters["allocations"] = static_cast<double>(allocations) / n;
    state.counters["own_ms"] = sum.prepareMs / n;
    state.counters["render_thread_cpu_ms"] = thread / n;
    state.counters["driver_threads_cpu_ms"] = (process - thread) / n;
}

struct EngineOnTempFolder {
    bench::Folder folder{"renderer"};  // outlives the engine
    std::unique_ptr<eng::Engine> engine;
    EngineOnTempFolder() {
        eng::Engine::Config config;
        config.dataFolder = folder.path();
        engine = std::make_unique<eng::Engine>(config);
    }
};

void BM_RenderStartupScene(benchmark::State& state) {
    EngineOnTempFolder e;
    scene::BuildStartupScene(*e.engine, {false});
    e.engine->RunStarts();
    for (int i = 0; i < 60; ++i) e.engine->Frame(1.0 / 60);
    Run(state, e.engine->scene());
}
BENCHMARK(BM_RenderStartupScene)
    ->ArgNames({"Finished", "Size"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Level 13 after its start: the tap that starts it, then the start animation played out.
void BM_RenderLevel13InPlay(benchmark::State& state) {
    EngineOnTempFolder e;
    scene::BuildStartupScene(*e.engine, {false, 13});
    e.engine->RunStarts();
    for (int i = 0; i < 60; ++i) e.engine->Frame(1.0 / 60);
    const eng::Vec2 start = e.engine->canvasScaler().CanvasToScreen({562, 2330});
    e.engine->input().QueuePointerDown(start);
    e.engine->input().QueuePointerUp(start);
    for (int i = 0; i < 260; ++i) e.engine->Frame(1.0 / 60);
    Run(state, e.engine->scene());
}
BENCHMARK(BM_RenderLevel13InPlay)
    ->ArgNames({"Finished", "Size"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A 40 × 25 wall of lit meshes (boxes, spheres, rounded boxes, cylinders; every tenth one
// transparent) filling the view.
void BM_Render1000Meshes(benchmark::State& state) {
    EngineOnTempFolder e;
    eng::Scene& s = e.engine->scene();
    eng::GameObject* cam = s.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition({0, 0, -60});
    cam->AddComponent<eng::Camera>();
    s.CreateObject("Light")->AddComponent<eng::Light>();
    const eng::PrimitiveMesh kinds[] = {eng::PrimitiveMesh::Box, eng::PrimitiveMesh::Sphere,
                                        eng::PrimitiveMesh::RoundedBox, eng::PrimitiveMesh::Cylinder};
    for (int i = 0; i < 1000; ++i) {
        eng::GameObject* o = s.CreateObject("Mesh");
        o->SetPosition({static_cast<float>(i % 25 - 12) * 1.3f, static_cast<float>(i / 25 - 20) * 1.6f, 0});
        o->SetEulerAngles({15, static_cast<float>(i * 7 % 360), 0});
        o->AddComponent<eng::MeshFilter>()->primitive = kinds[i % 4];
        auto& m = o->AddComponent<eng::MeshRenderer>()->OwnMaterial();
        m.color = {0.3f + 0.7f * static_cast<float>(i % 7) / 6, 0.5f, 0.8f, i % 10 == 0 ? 0.5f : 1.0f};
    }
    Run(state, s);
}
BENCHMARK(BM_Render1000Meshes)
    ->ArgNames({"Finished", "Size"})
    ->ArgsProduct({{0, 1}, {0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
