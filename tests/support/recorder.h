#pragma once
// A component that writes each hook it receives into a shared journal, to pin
// the order in which the engine calls hooks.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace testing_support {

using Journal = std::vector<std::string>;

class Recorder : public engine::Component {
 public:
  Recorder() = default;
  Recorder(std::shared_ptr<Journal> journal, std::string label) : journal(std::move(journal)), label(std::move(label)) {}

  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::string label = "r";
  int updates = 0, fixedUpdates = 0, lateUpdates = 0;

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    if (updates++ == 0) Note("Update");
  }
  void FixedUpdate() override {
    if (fixedUpdates++ == 0) Note("FixedUpdate");
  }
  void LateUpdate() override {
    if (lateUpdates++ == 0) Note("LateUpdate");
  }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }

 private:
  void Note(const std::string& hook) { journal->push_back(label + "." + hook); }
};

}  // namespace testing_support
