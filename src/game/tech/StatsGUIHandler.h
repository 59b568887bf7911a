#pragma once
// The testers' statistics overlay: frames per second and memory figures in the top-left corner,
// over everything else (its own canvas above the debug menu's). Switched by the statistics
// plug-in's ShowFPS / ShowMemory / ChangeColor; disabled, and hidden, while it shows nothing.
//
// The FPS runs on the engine's unscaled clock, so a slowed or paused game still reads the
// frames actually drawn (the headless runner's fixed 1/60 s frames read 60.0).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/MemoryInfo.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class StatsHandler;

class StatsGUIHandler : public eng::Component {
    ENGINE_COMPONENT(StatsGUIHandler)
  public:
    static constexpr const char* kCanvasName = "Stats Overlay Canvas";

    // The style every overlay label is drawn in.
    struct GuiStyle {
        int fontSize = 0;  // in screen pixels; set the first time the overlay shows
        eng::Rgba textColor{0, 0, 0, 1};
    } guiStyle;

    int m_FrameUpdate = 0;
    float m_FPS = 0;
    double m_LastUpdateShowTime = 0;
    float m_UpdateShowDeltaTime = 0.1f;
    // The figures of the last Refresh; empty where the system could not give one ("n/a").
    eng::MemoryFigures memory;

    StatsGUIHandler();
    // Enables or disables the overlay, showing or hiding its canvas with it.
    void SetShown(bool shown);
    // Reads the memory figures now.
    void Refresh();
    // The overlay's text as it is drawn, top to bottom.
    std::string OverlayText() const;
    // Counts the frame and, every 0.1 s of real time, recomputes the FPS.
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    eng::GameObject* Canvas() const { return canvas_.Get(); }
    eng::Text* Label() const { return label_.Get(); }

  private:
    void BuildCanvas();
    StatsHandler* Stats() const;

    eng::Handle<eng::GameObject> canvas_;
    eng::Handle<eng::Text> label_;
    eng::Handle<eng::Image> backdrop_;
};

// Number formats of the overlay: "00.0" (at least two whole digits, one decimal) and "0.0" /
// "0.00" (one whole digit at least).
std::string FormatFixed(double value, int minWholeDigits, int decimals);
