// A renderer's sub-meshes as templates write them: what each key gives, the
// renderer's colour worn by the parts without their own, and the messages of
// bad parts, which must name the file and the JSON path of the bad value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/template.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace {

// Wraps the given renderer keys in a one-object template, parses it and instantiates it in the
// world. Returns null with the reason in error if either step fails. The renderer belongs to an
// object of the world, so use it only while that world lives.
engine::MeshRenderer* Load(engine::World& w, const std::string& renderer, std::string& error) {
  engine::RegisterRenderComponents();
  // The keys are spliced in after the type: "mesh": 3 becomes {"type": "MeshRenderer", "mesh": 3}.
  // As the only component it has index 0, hence /components/0 in the expected messages.
  const std::string text = R"({"name": "Dino", "components": [{"type": "MeshRenderer", )" + renderer + "}]}";
  auto tpl = engine::ParseTemplate(w, "Dinos/Test", "Dinos/Test.json", text, error);
  if (!tpl) return nullptr;
  engine::SceneObject* o = engine::Instantiate(w, tpl, {}, &error);
  return o ? o->GetComponent<engine::MeshRenderer>() : nullptr;
}

}  // namespace

TEST(MeshParts, EveryKeyIsReadAndPartsWithoutAColourWearTheRenderers) {
  engine::World w;
  std::string error;
  engine::MeshRenderer* r = Load(w, R"("color": "#9aa39a", "parts": [
      {"name": "Torso", "mesh": 2, "position": [0, 1, 0], "rotation": [90, 0, 0], "size": [0.9, 1.6, 0.9]},
      {"name": "EyeL", "mesh": 1, "color": "#111111", "position": [0.2, 1.8, 1.1], "size": [0.1, 0.1, 0.1]},
      {"textureScale": [2, 3], "textureOffset": [0.5, 0.25]}])",
                                 error);
  ASSERT_TRUE(r) << error;
  ASSERT_EQ(r->parts.size(), 3u);
  const engine::MeshPart& torso = r->parts[0];
  EXPECT_EQ(torso.name, "Torso");
  EXPECT_EQ(torso.mesh, engine::MeshShape::Capsule);
  EXPECT_EQ(torso.position, engine::Vec3(0, 1, 0));
  EXPECT_EQ(torso.size, engine::Vec3(0.9f, 1.6f, 0.9f));
  // Turned 90° about x: the capsule's axis (y) lies along +z.
  const engine::Vec3 axis = torso.rotation * engine::Vec3(0, 1, 0);
  EXPECT_NEAR(axis.z, 1.0f, 1e-5f);
  EXPECT_FALSE(torso.ownColor);
  EXPECT_TRUE(r->parts[1].ownColor);
  // Left out: a plain unit cube at the object's origin.
  const engine::MeshPart& plain = r->parts[2];
  EXPECT_EQ(plain.mesh, engine::MeshShape::Cube);
  EXPECT_EQ(plain.size, engine::Vec3(1.0f));
  EXPECT_EQ(plain.textureScale, engine::Vec2(2, 3));
  EXPECT_EQ(plain.textureOffset, engine::Vec2(0.5f, 0.25f));

  // A herd colour on the renderer reaches every part without its own.
  const engine::Color herd{0.2f, 0.4f, 1.0f, 1.0f};
  // Taken before the renderer is recoloured, to show below that the part's own colour did not move
  // with it.
  const engine::Color eye = r->ColorOf(r->parts[1]);
  r->SetColor(herd);
  EXPECT_EQ(r->ColorOf(torso), herd);
  EXPECT_EQ(r->ColorOf(plain), herd);
  EXPECT_EQ(r->ColorOf(r->parts[1]), eye);
  // The address is compared, not the contents: FindPart points into parts itself, so changing that
  // vector can invalidate the result. An unknown name gives null.
  EXPECT_EQ(r->FindPart("EyeL"), &r->parts[1]);
  EXPECT_EQ(r->FindPart("EyeX"), nullptr);
}

TEST(MeshParts, TheSingleShapeFormStillLoadsWithNoParts) {
  engine::World w;
  std::string error;
  // Without parts, the shape and size sit on the renderer itself. The colour is given here as four
  // numbers, where the test above used a hex string.
  engine::MeshRenderer* r = Load(w, R"("mesh": 3, "color": [0, 0, 0, 0.35], "size": [1.4, 0.01, 3])", error);
  ASSERT_TRUE(r) << error;
  EXPECT_TRUE(r->parts.empty());
  EXPECT_EQ(r->mesh, engine::MeshShape::Cylinder);
  EXPECT_EQ(r->size, engine::Vec3(1.4f, 0.01f, 3.0f));
}

TEST(MeshParts, ABadPartIsRefusedWithTheFileAndThePathOfTheBadValue) {
  const std::string tooMany = [] {
    std::string s = R"("parts": [)";
    // The <= makes one part more than allowed: with a limit of 64 the array holds 65 empty parts,
    // which are valid one by one, so only the length can be refused.
    for (size_t i = 0; i <= engine::kMaxMeshParts; ++i) s += std::string(i ? "," : "") + "{}";
    return s + "]";
  }();
  struct Case {
    std::string renderer;
    std::string message;
  };
  // Each entry breaks one thing, so the message can come from nowhere else. The first puts a valid
  // empty part in front to show that the path counts to the bad one, parts/1. 1e39 is a valid JSON
  // number but lies above the largest float, about 3.4e38.
  const std::vector<Case> cases = {
      {R"("parts": [{}, {"mesh": 9}])", "Dinos/Test.json: /components/0/parts/1/mesh: enumeration value 9 is outside 0..5"},
      {R"("parts": [{"size": [1, 1, 1e39]}])", "Dinos/Test.json: /components/0/parts/0/size/2: number 1e+39 is out of range"},
      {R"("parts": [{"size": [1, 1]}])", "Dinos/Test.json: /components/0/parts/0/size: expected an array of 3 numbers"},
      {R"("parts": [{"colour": "#111111"}])", "Dinos/Test.json: /components/0/parts/0/colour: unknown key of a part"},
      {R"("parts": [{"color": "#11"}])", "Dinos/Test.json: /components/0/parts/0/color: expected a colour"},
      {R"("parts": [{"rotation": [1, 2]}])", "Dinos/Test.json: /components/0/parts/0/rotation: expected [x, y, z]"},
      {R"("parts": [{"name": 4}])", "Dinos/Test.json: /components/0/parts/0/name: expected a string"},
      {R"("parts": [7])", "Dinos/Test.json: /components/0/parts/0: expected a part"},
      {R"("parts": {"mesh": 1})", "Dinos/Test.json: /components/0/parts: expected an array"},
      {tooMany, "Dinos/Test.json: /components/0/parts: an array of 65 is longer than 64"},
  };
  for (const Case& c : cases) {
    // A new world for each case, so that the check for leftover objects sees this load alone.
    engine::World w;
    std::string error;
    EXPECT_FALSE(Load(w, c.renderer, error)) << c.renderer.substr(0, 60);
    // rfind with position 0 can match only at the start, so this means "begins with"; text after
    // the expected message is allowed.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.renderer.substr(0, 60) << "\n  message: " << error;
    // A refused template must not leave a half-built object behind.
    EXPECT_TRUE(w.Roots().empty());
  }
}
