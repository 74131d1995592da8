/*
 * Keeps a sliding window of recent frame times, averages it into a frame rate and prints that
 * beside the renderer's counts. Draw feeds the window before it checks visibility. CountUi stores
 * the UI's draw calls after rendering, for the following Draw to add to the scene's.
 */
#include "desktop/stats_overlay.h"

#include <imgui.h>

void StatsOverlay::Draw(const RenderStats& scene, double seconds) {
  if (seconds > 0.0) {
    _frames.push_back(seconds);
    _frameSum += seconds;
    // The oldest frame goes while the rest still cover a second: five frames of 0.25 s sum to
    // 1.25, one is dropped, and 4 / 1.0 gives 4 fps. The newest always stays, however long it
    // took.
    while (_frames.size() > 1 && _frameSum - _frames.front() >= 1.0) {
      _frameSum -= _frames.front();
      _frames.pop_front();
    }
  }
  if (!_shown) return;
  const double fps = _frameSum > 0.0 ? static_cast<double>(_frames.size()) / _frameSum : 0.0;
  // Bottom-left: the menus keep the corners above and the power button the right.
  ImGui::SetNextWindowPos(ImVec2(8.0f, ImGui::GetIO().DisplaySize.y - 8.0f), ImGuiCond_Always, ImVec2(0.0f, 1.0f));
  ImGui::SetNextWindowBgAlpha(0.6f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
  if (ImGui::Begin("##stats", nullptr, flags)) {
    // The UI font is large for the game's labels; the overlay stays small.
    ImGui::SetWindowFontScale(0.4f);
    ImGui::Text("%.0f fps  %.1f ms", fps, fps > 0.0 ? 1000.0 / fps : 0.0);
    ImGui::Text("draw calls %d (scene %d, UI %d)", scene.drawCalls + _uiDrawCalls, scene.drawCalls, _uiDrawCalls);
    ImGui::Text("shapes %d, culled %d, far %d", scene.instances, scene.culled, scene.simplified);
    ImGui::Text("renderer CPU %.2f ms", scene.cpuMs);
  }
  ImGui::End();
}

void StatsOverlay::CountUi(const ImDrawData* data) { _uiDrawCalls = DrawCallsOf(data); }

int StatsOverlay::DrawCallsOf(const ImDrawData* data) {
  if (!data) return 0;
  int n = 0;
  for (int i = 0; i < data->CmdListsCount; ++i) n += data->CmdLists[i]->CmdBuffer.Size;
  return n;
}
