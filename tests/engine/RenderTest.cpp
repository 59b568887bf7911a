/*
 * Checks how a material holds its parameters and who sees a change to it. The first test works on
 * plain values: setting, replacing, fallbacks for missing names, and a copy that leaves its source
 * alone. The second makes two renderers from one template, changes the material they share, then
 * lets one take its own and checks that the other still follows the shared one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "engine/Render.h"

namespace {

using eng::Material;
using eng::MeshRenderer;
using eng::Rgba;

TEST(RenderTest, MaterialParametersAndCopies) {
    Material m;
    m.name = "Battery";
    m.texture = "battery_body";
    m.SetFloat("_Glossiness", 0.5f);
    m.SetColor("_EmissionColor", {1, 0, 0, 1});

    EXPECT_TRUE(m.HasFloat("_Glossiness"));
    EXPECT_FALSE(m.HasFloat("_Metallic"));
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.5f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Metallic", 0.25f), 0.25f);
    EXPECT_EQ(m.GetColor("_EmissionColor"), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(m.GetColor("_Missing", {0, 0, 1, 1}), (Rgba{0, 0, 1, 1}));
    m.SetFloat("_Glossiness", 0.75f);  // replaces
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.75f);

    // The copy is changed in a plain member and in both kinds of named parameter, so parameters
    // held in common by the two would show in the checks on m.
    Material copy = m;
    copy.color = {0, 1, 0, 1};
    copy.SetFloat("_Glossiness", 0);
    copy.SetColor("_EmissionColor", {0, 0, 0, 1});
    EXPECT_EQ(m.color, (Rgba{1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.75f);
    EXPECT_EQ(m.GetColor("_EmissionColor"), (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(copy.texture, "battery_body");
}

using RenderSceneTest = test::EngineTest;

TEST_F(RenderSceneTest, SharedMaterialUntilARendererTakesItsOwn) {
    auto shared = std::make_shared<Material>();
    shared->name = "Lamp";
    eng::GameObject* t = scene().CreateTemplate("Lamp Obj");
    t->AddComponent<MeshRenderer>()->material = shared;

    auto* a = scene().Instantiate("Lamp Obj")->GetComponent<MeshRenderer>();
    auto* b = scene().Instantiate("Lamp Obj")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->material, shared);  // copies share the template's material
    shared->color = {1, 0, 0, 1};
    EXPECT_EQ(b->material->color, (Rgba{1, 0, 0, 1}));

    Material& own = a->OwnMaterial();
    own.color = {0, 0, 1, 1};
    EXPECT_NE(a->material, shared);
    EXPECT_EQ(a->material->name, "Lamp");  // the copy keeps every setting
    EXPECT_EQ(shared->color, (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(b->material->color, (Rgba{1, 0, 0, 1}));
    // Once it is its own, asking again does not copy again.
    EXPECT_EQ(&a->OwnMaterial(), &own);

    // With no material assigned, asking for an own one must still give a usable white default and
    // leave it set on the renderer.
    auto* bare = scene().CreateObject("bare")->AddComponent<MeshRenderer>();
    EXPECT_EQ(bare->OwnMaterial().color, (Rgba{1, 1, 1, 1}));
    EXPECT_TRUE(bare->material);
}

}  // namespace
