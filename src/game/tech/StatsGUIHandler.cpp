/*
 * Draws an overlay of frame rate and memory figures on a canvas of its own, showing the parts
 * whose flags are set on the StatsHandler component beside it. SetShown is the entry point: it
 * builds the canvas when there is none, then switches component and canvas together. From then on
 * Update measures the frame rate, Refresh replaces the memory snapshot when called from outside,
 * and LateUpdate turns both into text through OverlayText and fits the backdrop to it.
 */
#include "tech/StatsGUIHandler.h"

#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "tech/StatsHandler.h"

namespace {

// Above every game canvas and the debug menu's.
constexpr int kOverlaySortingOrder = 1000;
constexpr float kMargin = 24;
constexpr float kLineHeight = 1.25f;  // lines as the renderer spaces them, in ems

// Divides by 1000 and drops the remainder, so 1999 reads "1 MB".
std::string KbAsMb(const std::optional<int64_t>& kb) {
    return kb ? std::to_string(*kb / 1000) + " MB" : "n/a";
}

}  // namespace

std::string FormatFixed(double value, int minWholeDigits, int decimals) {
    if (!std::isfinite(value)) return "n/a";
    char buf[64];
    // The printf width covers the whole number, so the point, the decimals and a minus sign are
    // added to the whole digits: 7.5 with 2 and 1 gets width 4 and gives "07.5", -7.5 gets 5 and
    // gives "-07.5".
    const int width = minWholeDigits + (decimals > 0 ? decimals + 1 : 0) + (value < 0 ? 1 : 0);
    std::snprintf(buf, sizeof buf, "%0*.*f", width, decimals, value);
    return buf;
}

StatsGUIHandler::StatsGUIHandler() {
    WantCallbacks(eng::kCallbackUpdate | eng::kCallbackLateUpdate);
}

StatsHandler* StatsGUIHandler::Stats() const {
    return GetComponent<StatsHandler>();
}

void StatsGUIHandler::BuildCanvas() {
    eng::Scene& scene = eng::Engine::Current().scene();
    eng::GameObject* canvas = scene.CreateObject(kCanvasName);
    canvas->AddComponent<eng::Canvas>()->sortingOrder = kOverlaySortingOrder;
    canvas->AddComponent<eng::RectTransform>()->sizeDelta = eng::Canvas::kReferenceResolution;

    // A plate behind the labels in the opposite shade, so they read over any screen.
    eng::GameObject* plate = scene.CreateObject("Stats Overlay Backdrop", canvas);
    auto* prt = plate->AddComponent<eng::RectTransform>();
    // Anchors and pivot share the top-left corner, so LateUpdate can resize the plate without
    // moving that corner.
    prt->anchorMin = prt->anchorMax = prt->pivot = {0, 1};
    prt->SetAnchoredPosition({kMargin / 2, -kMargin / 2});
    auto* image = plate->AddComponent<eng::Image>();
    image->raycastTarget = false;

    eng::GameObject* text = scene.CreateObject("Stats Overlay Text", canvas);
    auto* trt = text->AddComponent<eng::RectTransform>();
    trt->anchorMin = trt->anchorMax = trt->pivot = {0, 1};
    trt->SetAnchoredPosition({kMargin, -kMargin});
    trt->sizeDelta = {eng::Canvas::kReferenceResolution.x - 2 * kMargin, 1000};
    auto* label = text->AddComponent<eng::Text>();
    label->alignment = eng::TextAnchor::UpperLeft;

    canvas_ = canvas;
    label_ = label;
    backdrop_ = image;
}

void StatsGUIHandler::SetShown(bool shown) {
    // Zero means not yet chosen; a screen 1080 wide gives 27, and later shows keep it.
    if (shown && guiStyle.fontSize == 0) {
        // First start: a fortieth of the screen's width, whatever the screen.
        guiStyle.fontSize = eng::Engine::Current().device().screenWidth / 40;
    }
    if (shown && !canvas_) BuildCanvas();
    SetEnabled(shown);
    if (eng::GameObject* c = canvas_.Get()) c->SetActive(shown);
    // Fills in text and sizes at once instead of waiting for the next frame's callback.
    if (shown) LateUpdate();
}

void StatsGUIHandler::Refresh() {
    memory = eng::Engine::Current().memory().Read();
}

// Each line must end in a newline, because LateUpdate counts them to size the backdrop.
std::string StatsGUIHandler::OverlayText() const {
    const StatsHandler* stats = Stats();
    std::string out;
    if (stats && stats->canShowFps) out += "             FPS: " + FormatFixed(m_FPS, 2, 1) + "\n";
    if (stats && stats->canShowMemory) {
        const auto& total = memory.memTotalKb;
        const auto& active = memory.activeKb;
        std::optional<int64_t> available;
        if (total && active) available = *total - *active;
        out += "全部記憶體：" + KbAsMb(total) + "\n";
        out += "已用記憶體：" + KbAsMb(active) + "\n";
        out += "可用記憶體：" + KbAsMb(available) + "\n";
        // A zero or missing total has no share to show.
        const bool share = total && active && *total > 0;
        out +=
            "記憶體使用率：" +
            (share ? FormatFixed(static_cast<double>(*active) / static_cast<double>(*total) * 100.0, 1, 1) +
                         " %"
                   : std::string("n/a")) +
            "\n";
        out += "\nMemory Usage :\n";
        out +=
            " - Heap : " + (memory.heapMb ? FormatFixed(*memory.heapMb, 1, 2) + " MB" : std::string("n/a")) +
            "\n";
        out += " - Resident : " +
               (memory.residentMb ? FormatFixed(*memory.residentMb, 1, 2) + " MB" : std::string("n/a")) +
               "\n";
    }
    return out;
}

void StatsGUIHandler::Update() {
    const StatsHandler* stats = Stats();
    if (!stats || !stats->canShowFps) return;
    ++m_FrameUpdate;
    const double now = eng::Engine::Current().time().unscaledTime;
    const double elapsed = now - m_LastUpdateShowTime;
    // A hair of tolerance: six frames of 1/60 s add up to a shade under 0.1.
    if (elapsed + 1e-9 >= m_UpdateShowDeltaTime && elapsed > 0) {
        // Divides by the time really elapsed, not the nominal interval, so 9 frames over 0.15 s
        // read 60. ShowFPS resets the count and start time, which keeps time spent switched off
        // out of the average.
        m_FPS = static_cast<float>(m_FrameUpdate / elapsed);
        m_FrameUpdate = 0;
        m_LastUpdateShowTime = now;
    }
}

void StatsGUIHandler::LateUpdate() {
    eng::Text* label = label_.Get();
    if (!label) return;
    eng::Engine& engine = eng::Engine::Current();
    const std::string text = OverlayText();
    label->text = text;
    label->color = guiStyle.textColor;
    // The style's size is in screen pixels; the label's in canvas units.
    const float scale = engine.canvasScaler().Scale();
    // A 27 pixel style at scale 0.5 becomes 54 units; a scale of zero or less counts as 1.
    label->fontSize =
        std::max(1, static_cast<int>(std::lround(guiStyle.fontSize / (scale > 0 ? scale : 1.f))));
    if (eng::Image* plate = backdrop_.Get()) {
        int lines = 0;
        for (char c : text) lines += c == '\n';
        // Red alone decides the shade, which suffices for the black and white that ChangeColor
        // switches between.
        const bool black = guiStyle.textColor.r < 0.5f;
        plate->color = black ? eng::Rgba{1, 1, 1, 0.8f} : eng::Rgba{0, 0, 0, 0.8f};
        auto* rt = plate->GetComponent<eng::RectTransform>();
        const float em = static_cast<float>(label->fontSize);
        // With a font size of 40, the single FPS line gives a plate of 664 by 74.
        rt->sizeDelta = {em * 16 + kMargin, lines * em * kLineHeight + kMargin};
    }
}

void StatsGUIHandler::OnDestroy() {
    // The canvas is created without a parent, so it has to be destroyed explicitly along with this
    // component.
    if (eng::GameObject* c = canvas_.Get()) eng::Engine::Current().scene().Destroy(c);
}
