#pragma once
// The engine's systems in the order they run within every phase of the frame
// (World::Step), lowest first. Each system has a slot of its own, so the order
// never depends on which system was asked for first.
namespace engine {

enum class SystemSlot : int {
  Gestures,         // input: taps and drags reach their callbacks first
  Screen,           // no hooks; the gestures make it when they are made, as they read it
  Stick,            // input: the steering stick reads the gestures of this frame
  Http,             // input: answers are final before any service reads them
  Physics,          // before other systems' fixed steps, so they see this step's poses
  Resources,
  OutsideServices,  // input: the outside SDKs' events
  Ui,
  Tweens,           // the tween phase
  Navigation,       // after Update: agents move
  Audio,            // last: sources and the listener are read after everything moved them
};

}  // namespace engine
