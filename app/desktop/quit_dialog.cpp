#include "desktop/quit_dialog.h"

#include <imgui.h>

#include <algorithm>

#include "key_actions.h"

void DrawQuitDialog(KeyActions& actions, int width, int height) {
  if (!actions.QuitAsked()) return;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The UI font is rasterised large; a dialog line is about 4 % of the height.
  const float scale = std::max(0.3f, h * 0.04f / ImGui::GetFontSize());
  // Dim the game behind the question.
  ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(8, 20, 32, 150));
  ImGui::SetNextWindowPos(ImVec2(w * 0.5f, h * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28 * scale * 2, 22 * scale * 2));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(24 * scale * 2, 18 * scale * 2));
  if (ImGui::Begin("Quit", nullptr, flags)) {
    ImGui::SetWindowFontScale(scale);
    ImGui::TextUnformatted("Quit dinoherd?");
    const ImVec2 button(ImGui::GetFontSize() * 4.0f, ImGui::GetFontSize() * 1.6f);
    if (ImGui::Button("Yes", button)) actions.AnswerQuit(true);
    ImGui::SameLine();
    if (ImGui::Button("No", button)) actions.AnswerQuit(false);
  }
  ImGui::End();
  ImGui::PopStyleVar(3);
}
