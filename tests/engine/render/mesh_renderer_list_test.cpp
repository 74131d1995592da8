// The list of enabled mesh renderers and its version: a reader (the window's
// renderer) keeps the last list, raw pointers included, for as long as the
// version reads the same, so every way a renderer can leave the list must
// change it, and nothing else may.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/enabled_list.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace {

uint64_t Version(const engine::World& w) { return engine::EnabledList<engine::MeshRenderer>::Version(w); }

}  // namespace

TEST(MeshRendererList, EveryWayOutOfTheListChangesItsVersionAndAStepDoesNot) {
  struct Case {
    std::string what;
    std::function<void(engine::World&, engine::SceneObject& model, engine::MeshRenderer& part)> act;
  };
  const Case cases[] = {
      {"disabling the renderer", [](auto&, auto&, auto& part) { part.SetEnabled(false); }},
      {"deactivating the model", [](auto&, auto& model, auto&) { model.SetActive(false); }},
      {"destroying the part at once", [](auto& w, auto&, auto& part) { w.DestroyImmediate(&part.Owner()); }},
      {"destroying the model at the end of the frame",
       [](auto& w, auto& model, auto&) {
         w.Destroy(&model);
         w.Step(1.0f / 60.0f);
       }},
      {"destroying the renderer alone", [](auto& w, auto&, auto& part) { w.DestroyImmediate(&part); }},
  };
  for (const Case& c : cases) {
    engine::World w;
    engine::SceneObject* model = w.CreateObject("model");
    engine::MeshRenderer* part = w.CreateChild(*model, "part")->AddComponent<engine::MeshRenderer>();
    w.CreateChild(*model, "other")->AddComponent<engine::MeshRenderer>();
    w.Step(1.0f / 60.0f);
    ASSERT_EQ(engine::MeshRenderer::All(w).size(), 2u);
    uint64_t before = Version(w);
    part->Owner().GetTransform().SetLocalPosition({1, 2, 3});
    part->color = {1, 0, 0, 1};
    w.Step(1.0f / 60.0f);
    EXPECT_EQ(Version(w), before) << "moving, recolouring and stepping keep the list";
    c.act(w, *model, *part);
    EXPECT_NE(Version(w), before) << c.what;
    EXPECT_LT(engine::MeshRenderer::All(w).size(), 2u) << c.what;
    before = Version(w);
    w.CreateObject("new")->AddComponent<engine::MeshRenderer>();
    EXPECT_NE(Version(w), before) << "a new renderer joins the list";
  }
}
