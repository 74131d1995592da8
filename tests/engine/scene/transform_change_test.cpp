// Transform change tracking: every edit that can move an object in the world
// marks it and its descendants changed; reading never does.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/world.h"

using engine::SceneObject;
using engine::Transform;
using engine::Vec3;
using engine::World;

namespace {

// grand > parent > object > child, and an unrelated root. The ancestors are
// rotated and unevenly scaled so that world writes go through real inverses.
struct Chain {
  World world;
  SceneObject* grand = world.CreateObject("grand");
  SceneObject* parent = world.CreateObject("parent", grand);
  SceneObject* object = world.CreateObject("object", parent);
  SceneObject* child = world.CreateObject("child", object);
  SceneObject* other = world.CreateObject("other");

  Chain() {
    grand->GetTransform().SetPosition(Vec3(5, 0, -3));
    grand->GetTransform().SetEulerAngles(Vec3(0, 30, 0));
    grand->GetTransform().SetLocalScale(Vec3(2, 2, 2));
    parent->GetTransform().SetLocalPosition(Vec3(1, 2, 3));
    parent->GetTransform().SetLocalEulerAngles(Vec3(10, 45, 0));
    parent->GetTransform().SetLocalScale(Vec3(1, 3, 0.5f));
    object->GetTransform().SetLocalPosition(Vec3(0, 1, 0));
    child->GetTransform().SetLocalPosition(Vec3(0, 0, 2));
    other->GetTransform().SetPosition(Vec3(-4, 0, 0));
  }
  static Transform& T(SceneObject* o) { return o->GetTransform(); }
};

// World pose composed from the local values up the chain, without the
// transform's own world reads.
Vec3 ComposedPosition(const Transform& t) {
  engine::Mat4 m(1.0f);
  for (const Transform* a = &t; a; a = a->Parent())
    m = glm::translate(engine::Mat4(1.0f), a->LocalPosition()) * glm::mat4_cast(a->LocalRotation()) *
        glm::scale(engine::Mat4(1.0f), a->LocalScale()) * m;
  return Vec3(m[3]);
}
engine::Quat ComposedRotation(const Transform& t) {
  engine::Quat q = engine::kIdentityQuat;
  for (const Transform* a = &t; a; a = a->Parent()) q = a->LocalRotation() * q;
  return glm::normalize(q);
}

// Every read of the public surface, which must leave the marks alone.
void ReadEverything(const Transform& t) {
  volatile float sink = 0;
  sink = sink + t.Position().x + t.Rotation().w + t.LossyScale().y + t.EulerAngles().y + t.Forward().z +
         t.Right().x + t.Up().y + t.LocalToWorld()[3][0] + t.TransformPoint(Vec3(1)).x +
         t.InverseTransformPoint(Vec3(1)).x + t.TransformDirection(Vec3(0, 0, 1)).x + t.LocalPosition().x +
         t.LocalRotation().w + t.LocalScale().x + t.LocalEulerAngles().y;
}

TEST(TransformChange, ReadingMarksNothing) {
  Chain c;
  const uint64_t token = Transform::ChangeToken();
  for (SceneObject* o : {c.grand, c.parent, c.object, c.child, c.other}) ReadEverything(Chain::T(o));
  for (SceneObject* o : {c.grand, c.parent, c.object, c.child, c.other})
    EXPECT_FALSE(Chain::T(o).ChangedSince(token)) << o->Name();
}

TEST(TransformChange, EveryEditMarksTheObjectAndItsDescendantsOnly) {
  enum class Edited { Object, Parent, Grand };
  struct Case {
    std::string name;
    Edited edited;
    std::function<void(Chain&)> edit;
  };
  const std::vector<Case> cases{
      {"local position", Edited::Object, [](Chain& c) { Chain::T(c.object).SetLocalPosition(Vec3(1, 1, 0)); }},
      {"local rotation", Edited::Object,
       [](Chain& c) { Chain::T(c.object).SetLocalRotation(engine::QuatFromYaw(20)); }},
      {"local euler angles", Edited::Object,
       [](Chain& c) { Chain::T(c.object).SetLocalEulerAngles(Vec3(0, 0, 15)); }},
      {"local scale", Edited::Object, [](Chain& c) { Chain::T(c.object).SetLocalScale(Vec3(1, 2, 1)); }},
      {"world position through the rotated, scaled parent", Edited::Object,
       [](Chain& c) { Chain::T(c.object).SetPosition(Vec3(7, 1, 2)); }},
      {"world rotation through the parent", Edited::Object,
       [](Chain& c) { Chain::T(c.object).SetRotation(engine::QuatFromYaw(-60)); }},
      {"world euler angles", Edited::Object, [](Chain& c) { Chain::T(c.object).SetEulerAngles(Vec3(0, 90, 0)); }},
      {"look at", Edited::Object, [](Chain& c) { Chain::T(c.object).LookAt(Vec3(0, 0, 50)); }},
      {"translate", Edited::Object, [](Chain& c) { Chain::T(c.object).Translate(Vec3(0, 0, 1)); }},
      {"reparent keeping the world pose", Edited::Object, [](Chain& c) { c.object->SetParent(c.grand, true); }},
      {"reparent keeping the local pose", Edited::Object, [](Chain& c) { c.object->SetParent(c.grand, false); }},
      {"reparent to the top level", Edited::Object, [](Chain& c) { c.object->SetParent(nullptr, false); }},
      {"parent moves", Edited::Parent, [](Chain& c) { Chain::T(c.parent).SetLocalPosition(Vec3(0, 0, 9)); }},
      {"parent scales", Edited::Parent, [](Chain& c) { Chain::T(c.parent).SetLocalScale(Vec3(4, 4, 4)); }},
      {"grandparent moves", Edited::Grand, [](Chain& c) { Chain::T(c.grand).SetPosition(Vec3(0, 8, 0)); }},
      {"grandparent turns", Edited::Grand,
       [](Chain& c) { Chain::T(c.grand).SetRotation(engine::QuatFromYaw(120)); }},
      {"grandparent goes under another object", Edited::Grand,
       [](Chain& c) { c.grand->SetParent(c.other, false); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Chain c;
    ReadEverything(Chain::T(c.child));  // world values read (and possibly kept) before the edit
    const uint64_t token = Transform::ChangeToken();
    k.edit(c);
    EXPECT_TRUE(Chain::T(c.object).ChangedSince(token));
    EXPECT_TRUE(Chain::T(c.child).ChangedSince(token));
    EXPECT_EQ(Chain::T(c.parent).ChangedSince(token), k.edited != Edited::Object);
    EXPECT_EQ(Chain::T(c.grand).ChangedSince(token), k.edited == Edited::Grand);
    EXPECT_FALSE(Chain::T(c.other).ChangedSince(token)) << "an unrelated object";

    // What is read afterwards is the new pose, not one kept from before.
    const Transform& t = Chain::T(c.child);
    EXPECT_LT(glm::length(t.Position() - ComposedPosition(t)), 1e-4f);
    EXPECT_GT(std::abs(glm::dot(t.Rotation(), ComposedRotation(t))), 1.0f - 1e-6f);

    // A token taken after the edit vouches for the new pose.
    const uint64_t after = Transform::ChangeToken();
    ReadEverything(Chain::T(c.child));
    EXPECT_FALSE(Chain::T(c.child).ChangedSince(after));
  }
}

TEST(TransformChange, NewObjectsAndObjectsCreatedUnderAParentReadAsChanged) {
  World world;
  SceneObject* root = world.CreateObject("root");
  const uint64_t token = Transform::ChangeToken();
  SceneObject* late = world.CreateObject("late", root);
  SceneObject* viaChild = world.CreateChild(*root, "child");
  EXPECT_TRUE(late->GetTransform().ChangedSince(token));
  EXPECT_TRUE(viaChild->GetTransform().ChangedSince(token));
  EXPECT_FALSE(root->GetTransform().ChangedSince(token));
  // Once noticed, a later token covers them.
  const uint64_t after = Transform::ChangeToken();
  EXPECT_FALSE(late->GetTransform().ChangedSince(after));
  EXPECT_FALSE(viaChild->GetTransform().ChangedSince(after));
}

// A tree built detached and read there is attached under a parent that moved
// long before: the change check must not vouch for the pose kept while detached.
TEST(TransformChange, AttachingABuiltTreeMarksIt) {
  World world;
  SceneObject* place = world.CreateObject("place");
  place->GetTransform().SetPosition(Vec3(10, 0, 0));
  std::unique_ptr<SceneObject> tree = world.CreateDetached("tree");
  SceneObject* leaf = world.CreateChild(*tree, "leaf");
  leaf->GetTransform().SetLocalPosition(Vec3(0, 0, 2));
  EXPECT_EQ(leaf->GetTransform().Position(), Vec3(0, 0, 2));
  const uint64_t token = Transform::ChangeToken();
  SceneObject* root = world.Attach(std::move(tree), place);
  EXPECT_TRUE(root->GetTransform().ChangedSince(token));
  EXPECT_TRUE(leaf->GetTransform().ChangedSince(token));
  EXPECT_FALSE(place->GetTransform().ChangedSince(token));
  EXPECT_EQ(leaf->GetTransform().Position(), Vec3(10, 0, 2));
}

}  // namespace

// A container at the origin passes its children's points through; once it
// moves, turns or scales, they follow it, and back at the origin they pass again.
TEST(TransformChange, ChildrenOfAContainerAtTheOriginFollowItOnceItMoves) {
  World world;
  SceneObject* box = world.CreateObject("box");
  SceneObject* item = world.CreateObject("item", box);
  Transform& b = box->GetTransform();
  Transform& t = item->GetTransform();
  t.SetPosition(Vec3(1, 2, 3));
  EXPECT_EQ(t.Position(), Vec3(1, 2, 3));
  EXPECT_EQ(t.LocalPosition(), Vec3(1, 2, 3));

  const std::vector<std::function<void()>> edits = {
      [&] { b.SetPosition(Vec3(5, 0, -3)); },
      [&] { b.SetEulerAngles(Vec3(0, 90, 0)); },
      [&] { b.SetLocalScale(Vec3(2, 2, 2)); },
  };
  for (size_t i = 0; i < edits.size(); ++i) {
    edits[i]();
    const Vec3 composed = ComposedPosition(t);
    EXPECT_LT(glm::length(t.Position() - composed), 1e-4f) << "edit " << i;
    EXPECT_GT(glm::length(composed - Vec3(1, 2, 3)), 0.5f) << "edit " << i;
    // A world write under the moved container lands where asked.
    t.SetPosition(Vec3(-2, 1, 4));
    EXPECT_LT(glm::length(t.Position() - Vec3(-2, 1, 4)), 1e-4f) << "edit " << i;
    EXPECT_GT(glm::length(t.LocalPosition() - Vec3(-2, 1, 4)), 0.1f) << "edit " << i;
    t.SetLocalPosition(Vec3(1, 2, 3));
  }
  b.SetPosition(Vec3(0));
  b.SetRotation(engine::kIdentityQuat);
  b.SetLocalScale(Vec3(1));
  t.SetPosition(Vec3(7, 8, 9));
  EXPECT_EQ(t.LocalPosition(), Vec3(7, 8, 9));
  EXPECT_EQ(t.Position(), Vec3(7, 8, 9));
}
