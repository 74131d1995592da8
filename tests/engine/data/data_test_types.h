/*
 * Supplies the data tests with components and an asset type, and registers them under the names
 * used in template files. RegisterTypes has to run before a template or a Note is loaded, and the
 * fixtures call it first. Probe has a field of each kind and records what it saw in Awake, while
 * the Journaled types write their hooks to one journal shared by the whole process. Tests read
 * that journal to check hook order, or to prove that no hook ran.
 */
#pragma once
// Small components and an asset type with fields of every kind the template
// reader knows, shared by the data suites.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/component_registry.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "support/recorder.h"

namespace data_test {

enum class Mood { Calm = 0, Grumpy = 1, Angry = 2 };
// Both bounds are inclusive: 2 reads as Angry, while -1 or 1000000 is refused.
constexpr engine::EnumBounds EnumRange(Mood) { return {0, 2}; }

// A text file with the extension ".note"; the loader rejects text starting with "bad".
struct Note {
  std::string text;
};

class Probe : public engine::Component {
 public:
  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;
  engine::Vec3 v{0.0f};
  engine::Color c;
  Mood mood = Mood::Calm;
  engine::Quat q = engine::kIdentityQuat;
  engine::Ref<engine::SceneObject> obj;
  engine::Ref<Probe> peer;
  engine::TemplateRef<Probe> spawn;
  std::vector<int> list;
  std::vector<engine::Ref<engine::SceneObject>> objs;
  engine::AssetRef<Note> note;

  // What the creation step saw.
  bool awoke = false;
  engine::Vec3 awakePosition{0.0f};
  std::string awakeParent;

 protected:
  // Copies the pose and parent at this moment, so a test can tell whether they were set before
  // Awake or only afterwards. An empty parent name means top level.
  void Awake() override {
    awoke = true;
    awakePosition = GetTransform().Position();
    awakeParent = Owner().Parent() ? Owner().Parent()->Name() : "";
  }
};

class SubProbe : public Probe {
 public:
  int extra = 0;
};

class Plain : public engine::Component {};

// The function-local static is built on first use and lives until the process ends, so its
// contents carry over between tests unless cleared.
inline std::shared_ptr<testing_support::Journal>& SharedJournal() {
  static auto journal = std::make_shared<testing_support::Journal>();
  return journal;
}

// A recorder that writes to the shared journal, so templates can make them.
class Journaled : public testing_support::Recorder {
 public:
  Journaled() { journal = SharedJournal(); }
};
// Adds no behaviour; it is a type of its own so that it can be registered with a different
// execution order.
class EarlyJournaled : public Journaled {};

inline void RegisterTypes() {
  using engine::ComponentRegistry;
  auto& r = ComponentRegistry::Instance();
  r.Register<Probe>("Probe")
      .Field("i", &Probe::i)
      .Field("f", &Probe::f)
      .Field("b", &Probe::b)
      .Field("s", &Probe::s)
      .Field("v", &Probe::v)
      .Field("c", &Probe::c)
      .Field("mood", &Probe::mood)
      .Field("q", &Probe::q)
      .Field("obj", &Probe::obj)
      .Field("peer", &Probe::peer)
      .Field("spawn", &Probe::spawn)
      .Field("list", &Probe::list)
      .Field("objs", &Probe::objs)
      .Field("note", &Probe::note);
  // Base makes the fields of Probe usable on a SubProbe as well, so only the additional one is
  // listed.
  r.Register<SubProbe>("SubProbe").Base<Probe>().Field("extra", &SubProbe::extra);
  r.Register<Plain>("Plain");
  r.Register<testing_support::Recorder>("Recorder").Field("label", &testing_support::Recorder::label);
  r.Register<Journaled>("Journaled").Base<testing_support::Recorder>();
  r.Register<EarlyJournaled>("EarlyJournaled").Base<testing_support::Recorder>().Order(-10);
  engine::Resources::RegisterAssetType<Note>(
      {".note"}, [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<const Note> {
        std::ifstream in(file);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        if (content.rfind("bad", 0) == 0) {
          error = "not a note";
          return nullptr;
        }
        return std::make_shared<Note>(Note{content});
      });
  // Each fixture calls this function, so each test starts with an empty journal.
  SharedJournal()->clear();
}

}  // namespace data_test
