// The contacts' remembered answers are the component walks' own through every
// change of the world's structure, and across more objects than its slots.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "herd/dino_lookup.h"
#include "herd/dragon.h"
#include "herd_fixture.h"

using engine::Vec3;

// Each change is followed by a comparison with fresh component walks for every object still asked
// about. The answers were remembered before the change, so one that was not dropped in time shows
// up as a mismatch.
TEST(DinoLookup, AnswersAsTheWalksDoThroughEveryStructureChange) {
  herd_test::HerdScene s(false);
  DinoLookup& lookup = DinoLookup::Of(s.world);
  DinoFollower* a = s.Follower(1, Vec3(0, 0, 0));
  DinoFollower* b = s.Follower(1, Vec3(5, 0, 0));
  Dragon* dragon = s.MakeDragon(3, Vec3(10, 0, 0));
  engine::SceneObject* loose = s.world.CreateObject("Loose", s.root);
  std::vector<engine::SceneObject*> asked = {&a->Owner(), a->Owner().Find("Body"), &b->Owner(),
                                             &dragon->Owner(), dragon->Owner().Find("Label"), loose};
  auto expectWalks = [&](const std::string& after) {
    for (engine::SceneObject* o : asked) {
      // Twice: the answer as found and as remembered.
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lookup.DinoInParents(*o), FindDinoInParents(*o)) << o->Name() << " after " << after;
        EXPECT_EQ(lookup.DragonOn(*o), o->GetComponent<Dragon>()) << o->Name() << " after " << after;
      }
    }
  };
  // The order matters, as each change builds on the world left by those before it. Destroying a or
  // b removes just the component: the cast picks the component, and its object stays in the list
  // to be asked again.
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"nothing", [] {}},
      {"a loose object put under a dinosaur", [&] { loose->SetParent(&b->Owner()); }},
      {"its dinosaur destroyed at once", [&] { s.world.DestroyImmediate(static_cast<engine::Component*>(b)); }},
      {"a dragon added beside a follower", [&] { a->Owner().AddComponent<Dragon>(); }},
      {"the follower's own dinosaur destroyed", [&] { s.world.DestroyImmediate(static_cast<engine::Component*>(a)); }},
      {"the loose object moved under the dragon", [&] { loose->SetParent(&dragon->Owner()); }},
      {"a new object", [&] { asked.push_back(s.world.CreateObject("New", &dragon->Owner())); }},
      {"the dragon's object destroyed",
       [&] {
         // Its tree (the label, the new object, the loose one) goes with it; the rest is asked.
         std::erase_if(asked, [&](engine::SceneObject* o) {
           // Walks up the parents while the tree is still alive. The list must be trimmed before
           // the destruction, or the next comparison would use dangling pointers.
           for (engine::SceneObject* p = o; p; p = p->Parent())
             if (p == &dragon->Owner()) return true;
           return false;
         });
         s.world.DestroyImmediate(&dragon->Owner());
       }},
      {"a frame", [&] { s.Steps(2); }},
  };
  for (const auto& [name, change] : changes) {
    change();
    expectWalks(name);
  }
}

TEST(DinoLookup, HoldsAsManyObjectsAsAreAsked) {
  herd_test::HerdScene s(false);
  DinoLookup& lookup = DinoLookup::Of(s.world);
  std::vector<engine::SceneObject*> objects;
  // Two entries per follower make 6000 objects. They stand on a grid 60 wide and 1 m apart:
  // follower 125 is at x = 5, z = 2.
  for (int i = 0; i < 3000; ++i) {
    DinoFollower* f = s.Follower(1, Vec3(static_cast<float>(i % 60), 0, static_cast<float>(i / 60)));
    objects.push_back(&f->Owner());
    objects.push_back(f->Owner().Find("Body"));
  }
  // The second round asks again after all the others have been looked up, so an answer pushed out
  // or overwritten by another object has to be found anew.
  for (int round = 0; round < 2; ++round)
    for (engine::SceneObject* o : objects) ASSERT_EQ(lookup.DinoInParents(*o), FindDinoInParents(*o)) << round;
}
