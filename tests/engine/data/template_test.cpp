/*
 * Checks the path from a JSON template file to live objects: Resources loads and checks the file,
 * and Instantiate builds its object tree in a world. The tests cover hook order, field values,
 * references within and across nested copies, poses, and the errors for bad files. A load includes
 * a trial build, so most mistakes surface there, before any object joins a scene or any hook runs.
 * Good templates are cached and shared by pointer, while failed ones are not kept. The shared
 * journal shows which hooks ran and is emptied by each Fixture.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data_test_types.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"

using data_test::Journaled;
using data_test::Mood;
using data_test::Plain;
using data_test::Probe;
using data_test::SharedJournal;
using data_test::SubProbe;
using engine::InstantiateOptions;
using engine::Resources;
using engine::SceneObject;
using engine::TemplatePtr;
using engine::Vec3;
using engine::World;
using testing_support::Journal;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Fixture {
  Fixture() {
    data_test::RegisterTypes();
    res.SetRoot(DINOHERD_TEST_DATA_DIR "/templates");
  }
  World world;
  // Bound to a system of world, so world must be declared first: members are initialised in the
  // order of their declaration.
  Resources& res = world.GetSystem<Resources>();
  engine::LogCapture log;

  // Uses EXPECT because gtest's ASSERT macros work only in functions returning void. On failure it
  // reports the error and hands back null.
  TemplatePtr Load(const std::string& path) {
    std::string error;
    TemplatePtr t = res.LoadTemplate(path, &error);
    EXPECT_TRUE(t) << error;
    return t;
  }
  // May return null after a failed check, so callers assert the result before they use it.
  SceneObject* Make(const std::string& path, const InstantiateOptions& options = {}) {
    std::string error;
    SceneObject* root = engine::Instantiate(world, Load(path), options, &error);
    EXPECT_TRUE(root) << error;
    return root;
  }
};

// For values that went through rotations, where rounding rules out an exact comparison.
void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

}  // namespace

// ---- creation order ----

TEST(TemplateInstantiate, AwakeOfWholeTreeThenOnEnableThenStartOnNextStep) {
  Fixture f;
  SceneObject* root = f.Make("Order/Tree");
  ASSERT_TRUE(root);
  // EarlyJournaled has execution order -10; the rest go in hierarchy order. D is
  // inactive (nothing runs); E is disabled (Awake only).
  EXPECT_EQ(*SharedJournal(), (Journal{"c.Awake", "root.Awake", "a.Awake", "b.Awake", "e.Awake", "c.OnEnable",
                                       "root.OnEnable", "a.OnEnable", "b.OnEnable"}));
  // Building the tree ran nine hooks, five Awake and four OnEnable; Start waits for this step.
  f.world.Step(kFrame);
  const Journal& j = *SharedJournal();
  // At least 13, not exactly: after the four Starts the same step may add further entries. The
  // check also guards the iterators below.
  ASSERT_GE(j.size(), 13u);
  EXPECT_EQ(Journal(j.begin() + 9, j.begin() + 13), (Journal{"c.Start", "root.Start", "a.Start", "b.Start"}));
  EXPECT_TRUE(root->InScene());
  EXPECT_FALSE(root->Find("D")->ActiveSelf());
  EXPECT_FALSE(root->Find("E")->GetComponent<Journaled>()->Enabled());
}

// ---- fields and references ----

TEST(TemplateInstantiate, ReadsEveryFieldKindAndResolvesForwardReferences) {
  Fixture f;
  SceneObject* root = f.Make("Dinos/Raptor");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), "Raptor") << "the root is named after the file by default";
  EXPECT_EQ(root->Tag(), "Follower");
  EXPECT_EQ(root->Layer(), 9);

  auto* p = root->GetComponent<Probe>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->i, 7);
  EXPECT_FLOAT_EQ(p->f, 1.5f);
  EXPECT_TRUE(p->b);
  EXPECT_EQ(p->s, "rawr");
  EXPECT_EQ(p->v, Vec3(1, 2, 3));
  EXPECT_EQ(p->c, (engine::Color{1, 0, 0, 128.0f / 255.0f}));
  EXPECT_EQ(p->mood, Mood::Angry);
  // Compares the effect of the rotation instead of its components, since q and -q are the same
  // rotation.
  ExpectNear(p->q * Vec3(0, 0, 1), Vec3(1, 0, 0), "a yaw of 90 turns +Z into +X");
  EXPECT_EQ(p->list, (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(p->note);
  EXPECT_EQ(p->note->text, "ROAR\n");

  SceneObject* head = root->Find("Body/Head");
  SceneObject* tail = root->Find("Tail");
  ASSERT_TRUE(head && tail);
  EXPECT_EQ(p->obj.Get(), head);
  EXPECT_EQ(p->peer.Get(), tail->GetComponent<Probe>()) << "a reference to an object later in the file";
  EXPECT_EQ(tail->GetComponent<Probe>()->peer.Get(), p) << "\".\" is the root";
  ASSERT_EQ(p->objs.size(), 3u);
  EXPECT_EQ(p->objs[0].Get(), root);
  EXPECT_EQ(p->objs[1].Get(), root->Find("Body"));
  // An empty reference keeps its place in the list, hence the size of 3.
  EXPECT_FALSE(p->objs[2]);
  EXPECT_TRUE(p->awoke);
}

TEST(TemplateInstantiate, TemplateFieldAcceptsASubclassRootAndCanSpawnIt) {
  Fixture f;
  SceneObject* root = f.Make("Dinos/Raptor");
  ASSERT_TRUE(root);
  auto* p = root->GetComponent<Probe>();
  ASSERT_TRUE(p->spawn);
  // Pointer equality: the field and a later load of the same path must share one template.
  EXPECT_EQ(p->spawn.tpl, f.Load("Fx/Spark")) << "loaded once, then shared from the cache";
  EXPECT_TRUE(p->spawn.tpl->RootHas(typeid(Probe))) << "the root has a SubProbe, which is a Probe";
  EXPECT_FALSE(p->spawn.tpl->RootHas(typeid(Plain)));

  // Instantiating through a typed TemplateRef returns the component of that type on the new root,
  // not the root object.
  Probe* spark = engine::Instantiate(f.world, p->spawn);
  ASSERT_TRUE(spark);
  // The static type is only Probe; the cast shows that the component built is really a SubProbe.
  ASSERT_TRUE(dynamic_cast<SubProbe*>(spark));
  EXPECT_EQ(static_cast<SubProbe*>(spark)->extra, 4);
}

TEST(TemplateInstantiate, NestedCopiesKeepTheirOwnScopeAndTakeOverrides) {
  Fixture f;
  SceneObject* herd = f.Make("Maps/Herd");
  ASSERT_TRUE(herd);
  SceneObject* r1 = herd->Find("R1");
  SceneObject* r2 = herd->Find("R2");
  ASSERT_TRUE(r1 && r2);
  auto* p1 = r1->GetComponent<Probe>();
  auto* p2 = r2->GetComponent<Probe>();

  // Overrides of the copy, and what the copy kept.
  EXPECT_EQ(p1->i, 7);
  EXPECT_EQ(p2->i, 3) << "set overrides the copy's field";
  EXPECT_FLOAT_EQ(p2->f, 1.5f);
  EXPECT_EQ(r2->Tag(), "Leader");
  EXPECT_EQ(r1->Tag(), "Follower");
  EXPECT_EQ(r2->GetTransform().LocalPosition(), Vec3(4, 0, 1));
  EXPECT_TRUE(r2->Find("Hat")) << "a copy may gain children";

  // The copy's references stay inside the copy.
  EXPECT_EQ(p1->obj.Get(), r1->Find("Body/Head"));
  EXPECT_EQ(p1->peer.Get(), r1->Find("Tail")->GetComponent<Probe>());
  // The same path in the same file leads to p2 here and to p1 in the other copy: each copy
  // resolves it from its own root.
  EXPECT_EQ(r2->Find("Tail")->GetComponent<Probe>()->peer.Get(), p2);
  // The outer file's references reach into copies, and "set" reads in the outer scope.
  auto* ph = herd->GetComponent<Probe>();
  EXPECT_EQ(ph->obj.Get(), r2->Find("Body/Head"));
  EXPECT_EQ(ph->peer.Get(), p1);
  // R1 lies outside the copy R2, so this value can only come from resolving it in the outer file.
  EXPECT_EQ(p2->obj.Get(), r1);

  // A variant: the root itself is a copy.
  TemplatePtr big = f.Load("Dinos/BigRaptor");
  ASSERT_TRUE(big);
  // The check must also see components that the root receives from the template it copies.
  EXPECT_TRUE(big->RootHas(typeid(Probe)));
  EXPECT_EQ(big->RootName(), "BigRaptor");
  SceneObject* b = engine::Instantiate(f.world, big);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetComponent<Probe>()->i, 99);
  EXPECT_EQ(b->GetTransform().LocalScale(), Vec3(2, 2, 2));
  // The reference inherited from the copied file still resolves, now from the root of the variant.
  EXPECT_EQ(b->GetComponent<Probe>()->obj.Get(), b->Find("Body/Head"));
}

TEST(TemplateInstantiate, TemplateFieldMayReferToItsOwnFileButNotKeepAFailedOne) {
  Fixture f;
  TemplatePtr breeder = f.Load("Dinos/Breeder");
  ASSERT_TRUE(breeder);
  SceneObject* b = engine::Instantiate(f.world, breeder);
  ASSERT_TRUE(b);
  // The field holds the very template being instantiated, so referring to its own file neither
  // loads it twice nor counts as containing itself.
  EXPECT_EQ(b->GetComponent<Probe>()->spawn.tpl, breeder);

  // Mutual1 refers to Mutual2, which refers back and checks fine, but Mutual1
  // itself fails: Mutual2 must not come back from the cache holding it.
  std::string error;
  EXPECT_FALSE(f.res.LoadTemplate("Bad/Mutual1", &error));
  // Must fail again on its own load. A cached Mutual2 would succeed here with a reference to a
  // template that failed its check.
  EXPECT_FALSE(f.res.LoadTemplate("Bad/Mutual2", &error));
  EXPECT_NE(error.find("Mutual2.json: /components/0/spawn: "), std::string::npos) << error;
  // The message carries the whole chain: the place of the reference in Mutual2, then the actual
  // mistake in Mutual1.
  EXPECT_NE(error.find("Mutual1.json: /children/0/components/0/f: expected a number"), std::string::npos) << error;
}

// ---- pose and parent ----

TEST(TemplateInstantiate, PoseIsTheTemplatesOwnOrTheRequestedWorldPose) {
  Fixture f;
  SceneObject* parent = f.world.CreateObject("P");
  parent->GetTransform().SetLocalPosition(Vec3(10, 0, 0));
  // A turned and shifted parent makes local and world poses differ, so a mix-up of the two cannot
  // pass unnoticed.
  parent->GetTransform().SetLocalRotation(engine::QuatFromYaw(90));

  SceneObject* own = f.Make("Poses/Posed", {.parent = parent});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->Parent(), parent);
  ExpectNear(own->GetTransform().LocalPosition(), Vec3(1, 2, 3), "own pose is local to the parent");
  // By numbers: a yaw of 90 turns (1, 2, 3) into (3, 2, -1), and the parent's position makes it
  // (13, 2, -1).
  ExpectNear(own->GetTransform().Position(), parent->GetTransform().TransformPoint(Vec3(1, 2, 3)), "world");
  EXPECT_EQ(own->GetTransform().LocalScale(), Vec3(2, 2, 2));

  const engine::Quat yaw45 = engine::QuatFromYaw(45);
  // A requested pose is in world space even with a parent, so the parent's turn and offset must be
  // compensated in the local pose.
  SceneObject* placed = f.Make("Poses/Posed", {.position = Vec3(5, 0, 5), .rotation = yaw45, .parent = parent});
  ASSERT_TRUE(placed);
  ExpectNear(placed->GetTransform().Position(), Vec3(5, 0, 5), "requested world position");
  ExpectNear(placed->GetTransform().Forward(), yaw45 * Vec3(0, 0, 1), "requested world rotation");
  auto* p = placed->GetComponent<Probe>();
  // The pose and the parent have to be set before the hooks run; setting them afterwards would
  // leave the template's own pose in awakePosition.
  ExpectNear(p->awakePosition, Vec3(5, 0, 5), "Awake sees the final pose");
  EXPECT_EQ(p->awakeParent, "P");

  SceneObject* top = f.Make("Poses/Posed", {.position = Vec3(-1, 0, 0)});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->Parent(), nullptr);
  ExpectNear(top->GetTransform().Position(), Vec3(-1, 0, 0), "top level");
}

TEST(TemplateInstantiate, LoadSceneBuildsTheFileAtTheTopLevel) {
  Fixture f;
  std::string error;
  SceneObject* scene = engine::LoadScene(f.world, "Maps/Herd", &error);
  ASSERT_TRUE(scene) << error;
  // Only the scene's root is listed; the copies inside it are its children, not further roots.
  EXPECT_EQ(f.world.Roots(), std::vector<SceneObject*>{scene});
  EXPECT_EQ(scene->Name(), "Herd");

  EXPECT_FALSE(engine::LoadScene(f.world, "Maps/Nope", &error));
  EXPECT_NE(error.find("template 'Maps/Nope' not found"), std::string::npos) << error;
  // The failed load added nothing beside the first scene.
  EXPECT_EQ(f.world.Roots().size(), 1u);
}

// ---- bad input ----

TEST(TemplateErrors, EachMistakeNamesTheFileAndTheJsonPath) {
  struct Case {
    const char* path;
    std::vector<std::string> fragments;  // each must appear in the message
  };
  // Paths count from zero, so /components/2/type is the type of the third component. For nested
  // files the message holds the place in the outer file followed by the error of the inner one,
  // which is why some cases list two fragments.
  const std::vector<Case> cases = {
      {"Bad/Malformed", {"Bad/Malformed.json: line 3, column 38: syntax error"}},
      {"Bad/NotObject", {"Bad/NotObject.json: /: expected an object"}},
      {"Bad/UnknownComponent", {"Bad/UnknownComponent.json: /components/2/type: unknown component type 'Dinoo'"}},
      {"Bad/UnknownField", {"Bad/UnknownField.json: /components/0/speeed: unknown field 'speeed' of component 'Probe'"}},
      {"Bad/UnknownKey",
       {"Bad/UnknownKey.json: /children/0/childs: unknown key 'childs' (did you mean 'children'?)"}},
      {"Bad/Layer", {"Bad/Layer.json: /layer: expected a layer, an integer 0..31"}},
      {"Bad/Mistyped", {"Bad/Mistyped.json: /components/0/f: expected a number"}},
      {"Bad/ListElement", {"Bad/ListElement.json: /components/0/list/2: expected an integer"}},
      {"Bad/Unresolved",
       {"Bad/Unresolved.json: /children/1/components/0/obj: reference 'Body/Hed' resolves to nothing"}},
      {"Bad/NoComponentThere",
       {"Bad/NoComponentThere.json: /components/0/peer: reference 'Body' has no component of the field's type"}},
      {"Bad/WrongTemplateType",
       {"Bad/WrongTemplateType.json: /components/0/spawn: template 'Fx/Plain' has no root component"}},
      {"Bad/MissingAsset", {"Bad/MissingAsset.json: /components/0/note: Note 'Notes/Nope' not found"}},
      {"Bad/MissingNested", {"Bad/MissingNested.json: /children/0/template: template 'Dinos/Nope' not found"}},
      {"Bad/SetMissing",
       {"Bad/SetMissing.json: /children/0/set/Probe: the copy of 'Fx/Plain' has no component 'Probe' on its root"}},
      {"Bad/Escape", {"Bad/Escape.json: /children/0/template: resource path '../outside' leaves the data root"}},
      {"Bad/BadNested",
       {"Bad/BadNested.json: /children/0/template: ",
        "Bad/UnknownField.json: /components/0/speeed: unknown field 'speeed'"}},
      {"Bad/Self", {"Bad/Self.json: /children/0/template: template 'Bad/Self' contains itself (Bad/Self -> Bad/Self)"}},
      {"Bad/CycleA",
       {"Bad/CycleA.json: /children/0/template: ",
        "Bad/CycleB.json: /children/0/children/0/template: template 'Bad/CycleA' contains itself "
        "(Bad/CycleA -> Bad/CycleB -> Bad/CycleA)"}},
  };
  for (const Case& c : cases) {
    // A new world for every case, so neither cached templates nor log lines of an earlier case can
    // affect the result.
    Fixture f;
    std::string error;
    EXPECT_FALSE(f.res.LoadTemplate(c.path, &error)) << c.path;
    for (const std::string& fragment : c.fragments) {
      EXPECT_NE(error.find(fragment), std::string::npos) << c.path << "\n  message: " << error;
      // An error in a nested file passes through the load of every file around it, yet must reach
      // the log only once.
      EXPECT_EQ(f.log.Count(fragment), 1) << c.path << ": logged once";
    }
    EXPECT_TRUE(f.world.Roots().empty()) << c.path << ": the trial build never joins the scene";
    EXPECT_TRUE(SharedJournal()->empty());
  }
}

// Values a hostile or damaged file may hold: each is refused with the file and
// the place, never a crash, an abort or a value out of its type's range.
TEST(TemplateErrors, HostileNumbersAndNestingAreRefusedWithTheirPlace) {
  // Each repetition has 14 characters and opens two levels, an object and an array. 64 of them
  // reach the limit of 128 levels in 896 characters, so column 897 is the first bracket too many.
  const std::string deepChildren = [] {
    std::string s;
    for (int i = 0; i < 100000; ++i) s += R"({"children": [)";
    return s + "{}" + std::string(100000, ']') ;  // unbalanced on purpose: refused before parsing
  }();
  // Three levels are open before the list, whose first bracket is in column 43. 125 more brackets
  // fill columns 43 to 167 and reach 128 levels, so column 168 is refused.
  const std::string deepValue = R"({"components": [{"type": "Probe", "list": )" + std::string(100000, '[') +
                                std::string(100000, ']') + "}]}";
  struct Case {
    std::string text;
    std::string fragment;
  };
  // The cases sit at different limits. 1e999 is too large even for a double and fails in parsing,
  // while 1e300 and 1e39 parse but do not fit a float and are reported at their field. 2147483648
  // is one past the largest int, and 9223372036854775808 one past the largest signed 64-bit
  // integer. 18446744073709551615 is the largest unsigned 64-bit value, which would turn into -1
  // if it were wrapped to a signed type.
  const std::vector<Case> cases = {
      {R"({"components": [{"type": "Probe", "f": 1e999}]})", "Thing.json: line 1, column 44: number overflow"},
      {R"({"layer": -1e999})", "Thing.json: line 1, column 16: number overflow"},
      {R"({"components": [{"type": "Probe", "f": 1e300}]})", "Thing.json: /components/0/f: number 1e+300 is out of range"},
      {R"({"components": [{"type": "Probe", "v": [0, -1e39, 0]}]})", "Thing.json: /components/0/v/1: number"},
      {R"({"position": [0, 0, 1e39]})", "Thing.json: /position/2: number"},
      {R"({"components": [{"type": "Probe", "mood": 1000000}]})",
       "Thing.json: /components/0/mood: enumeration value 1000000 is outside 0..2"},
      {R"({"components": [{"type": "Probe", "mood": -1}]})", "/components/0/mood: enumeration value -1 is outside"},
      {R"({"components": [{"type": "Probe", "mood": 18446744073709551615}]})", "/components/0/mood: enumeration value"},
      {R"({"components": [{"type": "Probe", "i": 2147483648}]})", "/components/0/i: integer 2147483648 is outside"},
      {R"({"components": [{"type": "Probe", "list": [1, 9223372036854775808]}]})", "/components/0/list/1: integer"},
      {deepChildren, "Thing.json: line 1, column 897: arrays and objects nested deeper than 128 levels"},
      {deepValue, "Thing.json: line 1, column 168: arrays and objects nested deeper than 128 levels"},
  };
  // The process id keeps test processes running at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("dinoherd_hostile_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    Fixture f;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load.
    std::ofstream(dir / "Thing.json", std::ios::trunc) << c.text;
    f.res.SetRoot(dir);
    std::string error;
    // Only the first 80 characters are printed because the nested texts are hundreds of thousands
    // of characters long.
    EXPECT_FALSE(f.res.LoadTemplate("Thing", &error)) << c.text.substr(0, 80);
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text.substr(0, 80) << "\n  message: " << error;
    EXPECT_TRUE(f.world.Roots().empty());
  }
  std::filesystem::remove_all(dir);
}

TEST(TemplateErrors, FailedInstantiationLeavesTheWorldUntouched) {
  Fixture f;
  // Built by hand, so only instantiation checks it: two recorders come before
  // the bad reference in the build.
  const auto json = nlohmann::json::parse(R"({
    "name": "X", "components": [{"type": "Journaled", "label": "x"}],
    "children": [{"name": "Y", "components": [{"type": "Journaled", "label": "y"},
                                               {"type": "Probe", "obj": {"object": "Nowhere"}}]}]})");
  // The second argument is the file name that error messages start with, as the expected text
  // below shows.
  auto tpl = std::make_shared<engine::Template>("Inline/Bad", "inline.json", json);
  std::string error;
  EXPECT_FALSE(engine::Instantiate(f.world, tpl, {}, &error));
  // Index 1 is the second component of Y. By then the build has already met both Journaled
  // components, so it must take back a partly built tree.
  EXPECT_EQ(error, "inline.json: /children/0/components/1/obj: reference 'Nowhere' resolves to nothing");
  EXPECT_TRUE(f.log.Contains(error));

  SceneObject* gone = f.world.CreateObject("Gone");
  f.world.DestroyImmediate(gone);
  // Order/Tree itself is good, so the destroyed parent is the only reason to refuse.
  EXPECT_FALSE(engine::Instantiate(f.world, f.Load("Order/Tree"), {.parent = gone}, &error));
  EXPECT_NE(error.find("the parent is destroyed"), std::string::npos) << error;
  EXPECT_FALSE(engine::Instantiate(f.world, nullptr, {}, &error));

  // Anything left behind by the failed builds would run its hooks in this step and show up in the
  // checks below.
  f.world.Step(kFrame);
  EXPECT_TRUE(f.world.Roots().empty());
  EXPECT_EQ(f.world.ComponentCount(), 0u);
  EXPECT_TRUE(SharedJournal()->empty()) << "no hook ran";
}

TEST(TemplateErrors, AFailedLoadIsNotCachedSoTheFixedFileLoads) {
  Fixture f;
  const auto dir = std::filesystem::temp_directory_path() / ("dinoherd_templates_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Replaces the whole file and closes it before returning, so that the next load reads the new
  // text.
  auto write = [&](const std::string& text) { std::ofstream(dir / "Thing.json") << text; };
  f.res.SetRoot(dir);

  write(R"({"components": [{"type": "Probe", "i": "one"}]})");
  std::string error;
  EXPECT_FALSE(f.res.LoadTemplate("Thing", &error));
  EXPECT_NE(error.find("/components/0/i: expected an integer"), std::string::npos) << error;

  write(R"({"components": [{"type": "Probe", "i": 1}]})");
  TemplatePtr fixed = f.res.LoadTemplate("Thing", &error);
  ASSERT_TRUE(fixed) << error;
  write(R"({"components": [{"type": "Probe", "i": 2}]})");
  // The file now says 2, but the cached template is returned without looking at the file again.
  EXPECT_EQ(f.res.LoadTemplate("Thing"), fixed) << "a good load is cached";
  // The same directory as before: setting the root clears the cache even when the path does not
  // change.
  f.res.SetRoot(dir);
  TemplatePtr reread = f.res.LoadTemplate("Thing");
  ASSERT_TRUE(reread);
  // fixed still holds the old template, so its address cannot have been reused and different
  // pointers do mean a new load.
  EXPECT_NE(reread, fixed) << "a new root forgets the cache";
  EXPECT_EQ(engine::Instantiate(f.world, reread)->GetComponent<Probe>()->i, 2);
  std::filesystem::remove_all(dir);
}

// ---- loading a folder ----

TEST(TemplateResources, LoadAllTemplatesTakesCheckedJsonFilesOfTheFolderSortedByName) {
  Fixture f;
  const auto all = f.res.LoadAllTemplates("Fx");
  std::vector<std::string> names;
  for (const auto& [name, tpl] : all) {
    names.push_back(name);
    // The folder listing and a single load must give the same shared template, not two copies.
    EXPECT_EQ(tpl, f.res.LoadTemplate("Fx/" + name));
  }
  // Zbroken fails its check (logged); readme.txt and Old/Ancient are not templates of Fx.
  EXPECT_EQ(names, (std::vector<std::string>{"Burst", "Plain", "Spark"}));
  EXPECT_TRUE(f.log.Contains("Fx/Zbroken.json: /components/0/type: unknown component type 'Nothing'"));
}
