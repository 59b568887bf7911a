// The GL renderer's cost per frame, offscreen on whatever GL the machine has (Mesa's llvmpipe on
// CI, so the "Finished" numbers are a software rasteriser's and say little about a real GPU).
//
//   .../Submit    CPU time of Render() alone: walking the scene, text layout, uniforms and draw
//                 calls. The GL queue is drained with glFinish outside the timed region, so the
//                 previous frame's rasterisation never lands in this one.
//   .../Finished  Render() plus glFinish: the whole frame, rasterisation included.
//
// Frames are 1125 × 2436, the canvas's reference size. Run with scripts/bench
// --benchmark_filter=Render.
//
// Counters, per frame: draw_calls, vertices (drawn by index) and mesh_uploads as the renderer
// counts them (an unchanged scene should upload nothing); render_thread_cpu_ms, the CPU time of
// the thread that calls Render (the game's walk of the scene plus the driver's work on that
// thread), and driver_threads_cpu_ms, the CPU the rest of the process spent meanwhile (Mesa's
// rasteriser threads with llvmpipe; about zero on a GPU).

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/desktop/GlContext.h"
#include "platform/desktop/GlRenderer.h"
#include "scene/StartupScene.h"

namespace {

constexpr int kWidth = 1125, kHeight = 2436;

double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Offscreen {
    eng::GlContext::Result gl = eng::GlContext::CreateOffscreen(kWidth, kHeight);
    std::unique_ptr<eng::Renderer> renderer = gl.context ? eng::CreateGlRenderer() : nullptr;
};

void Run(benchmark::State& state, eng::Scene& scene, bool finish) {
    Offscreen off;
    if (!off.renderer) {
        state.SkipWithError(("no offscreen GL: " + off.gl.error).c_str());
        return;
    }
    for (int i = 0; i < 5; ++i) off.renderer->Render(scene, kWidth, kHeight);  // glyphs, buffers
    glFinish();
    eng::RenderStats sum;
    int64_t frames = 0;
    const double thread0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), process0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state) {
        off.renderer->Render(scene, kWidth, kHeight);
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
        ++frames;
    }
    const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0;
    const double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
    const double n = static_cast<double>(std::max<int64_t>(1, frames));
    state.counters["draw_calls"] = sum.drawCalls / n;
    state.counters["vertices"] = static_cast<double>(sum.vertices) / n;
    state.counters["mesh_uploads"] = sum.meshUploads / n;
    state.counters["render_thread_cpu_ms"] = thread / n;
    state.counters["driver_threads_cpu_ms"] = (process - thread) / n;
}

struct EngineOnTempFolder {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "voltaro-bench-renderer";
    std::unique_ptr<eng::Engine> engine;
    EngineOnTempFolder() {
        std::filesystem::remove_all(folder);
        eng::Engine::Config config;
        config.dataFolder = folder;
        engine = std::make_unique<eng::Engine>(config);
    }
    ~EngineOnTempFolder() {
        engine.reset();
        std::filesystem::remove_all(folder);
    }
};

void BM_RenderStartupScene(benchmark::State& state) {
    EngineOnTempFolder e;
    scene::BuildStartupScene(*e.engine, {false});
    e.engine->RunStarts();
    for (int i = 0; i < 60; ++i) e.engine->Frame(1.0 / 60);
    Run(state, e.engine->scene(), state.range(0) != 0);
}
BENCHMARK(BM_RenderStartupScene)->ArgName("Finished")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
    Run(state, s, state.range(0) != 0);
}
BENCHMARK(BM_Render1000Meshes)->ArgName("Finished")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
