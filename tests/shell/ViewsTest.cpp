#include <gtest/gtest.h>

#include "TestSupport.h"
#include "presentation/AudiosHandler.h"
#include "presentation/ThemeHandler.h"
#include "puzzle/PuzzleViews.h"
#include "shell/Views.h"

namespace {

class ViewsTest : public test::EngineTest {};

// A lower layer reaches a component above it only as the view that component implements.
TEST_F(ViewsTest, AHandleIsSeenAsAViewOnlyWhileItsComponentLivesAndImplementsIt) {
    eng::GameObject* obj = scene().CreateObject("Handlers");
    AudiosHandler* audios = obj->AddComponent<AudiosHandler>();
    ThemeHandler* theme = obj->AddComponent<ThemeHandler>();
    const eng::Handle<AudiosHandler> audioHandle(audios);
    const eng::Handle<ThemeHandler> themeHandle(theme);

    EXPECT_EQ(ViewOf<PuzzleSounds>(audioHandle), static_cast<PuzzleSounds*>(audios));
    EXPECT_EQ(ViewOf<PuzzleTheme>(themeHandle), static_cast<PuzzleTheme*>(theme));
    // A component that does not implement the view is not taken for it.
    EXPECT_EQ(ViewOf<PuzzleTheme>(audioHandle), nullptr);
    EXPECT_EQ(ViewOf<PuzzleSounds>(themeHandle), nullptr);
    // An unset handle names nothing.
    EXPECT_EQ(ViewOf<PuzzleSounds>(eng::Handle<AudiosHandler>()), nullptr);

    scene().Destroy(obj);
    Frames(1);
    EXPECT_EQ(ViewOf<PuzzleSounds>(audioHandle), nullptr) << "gone with its object";
    EXPECT_EQ(ViewOf<PuzzleTheme>(themeHandle), nullptr);
}

}  // namespace
