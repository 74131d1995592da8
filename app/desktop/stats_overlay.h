#pragma once
// The F3 overlay: frames per second and what the last frame cost the renderer,
// in a small box at the bottom-left corner, drawn with ImGui.
#include <deque>

#include "desktop/render_stats.h"

struct ImDrawData;

class StatsOverlay {
 public:
  void Toggle() { _shown = !_shown; }
  bool Shown() const { return _shown; }
  void Show(bool shown) { _shown = shown; }
  // Call once per frame, between ImGui::NewFrame and ImGui::Render; `seconds`
  // is the frame's real time. Keeps the frame times even while hidden, so the
  // figure is right the moment it is shown.
  void Draw(const RenderStats& scene, double seconds);
  // The UI's draw calls of the frame just rendered (ImGui::GetDrawData()):
  // shown, with the scene's, in the next frame.
  void CountUi(const ImDrawData* data);
  static int DrawCallsOf(const ImDrawData* data);

 private:
  bool _shown = false;
  int _uiDrawCalls = 0;
  std::deque<double> _frames;  // real seconds of the last frames, one second's worth
  double _frameSum = 0.0;
};
