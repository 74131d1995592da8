/*
 * Repaints the quit question each frame while KeyActions reports it pending, and passes a click on
 * Yes or No to AnswerQuit(). It uses no ImGui windows or widgets: shapes go straight onto a draw
 * list and the buttons test the mouse against their own rectangles.
 */
#include "desktop/quit_dialog.h"

#include <imgui.h>

#include "key_actions.h"

namespace {

// A button drawn on `dl`; true when clicked this frame.
bool DialogButton(ImDrawList* dl, const char* label, ImVec2 min, ImVec2 max, float fontSize) {
  const bool hovered = ImGui::IsMouseHoveringRect(min, max);
  dl->AddRectFilled(min, max, hovered ? IM_COL32(60, 200, 90, 255) : IM_COL32(40, 70, 110, 255), fontSize * 0.2f);
  const ImVec2 text = ImGui::GetFont()->CalcTextSizeA(fontSize, FLT_MAX, 0.0f, label);
  dl->AddText(ImGui::GetFont(), fontSize,
              ImVec2((min.x + max.x - text.x) * 0.5f, (min.y + max.y - text.y) * 0.5f), IM_COL32_WHITE, label);
  // True just in the frame the mouse button goes down, so holding it does not answer repeatedly.
  return hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

}  // namespace

void DrawQuitDialog(KeyActions& actions, int width, int height) {
  if (!actions.QuitAsked()) return;
  // On the foreground list, after the menus: the question lies over all of them.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The dialog's sizes are multiples of this: at a height of 1080 the font is 48.6 pixels and the
  // panel about 535 by 253.
  const float font = h * 0.045f;
  dl->AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(8, 20, 32, 150));
  const ImVec2 centre(w * 0.5f, h * 0.5f);
  const ImVec2 half(font * 5.5f, font * 2.6f);
  dl->AddRectFilled(ImVec2(centre.x - half.x, centre.y - half.y), ImVec2(centre.x + half.x, centre.y + half.y),
                    IM_COL32(16, 22, 30, 240), font * 0.3f);
  const char* question = "Quit dinoherd?";
  const ImVec2 q = ImGui::GetFont()->CalcTextSizeA(font, FLT_MAX, 0.0f, question);
  dl->AddText(ImGui::GetFont(), font, ImVec2(centre.x - q.x * 0.5f, centre.y - half.y + font * 0.8f), IM_COL32_WHITE,
              question);
  // Two buttons of 4 fonts and a gap of 0.8 take 8.8 of the panel's 11, leaving 1.1 at either
  // side.
  const ImVec2 size(font * 4.0f, font * 1.7f);
  const float top = centre.y + font * 0.3f;
  const bool yes = DialogButton(dl, "Yes", ImVec2(centre.x - font * 0.4f - size.x, top),
                                ImVec2(centre.x - font * 0.4f, top + size.y), font);
  const bool no = DialogButton(dl, "No", ImVec2(centre.x + font * 0.4f, top),
                               ImVec2(centre.x + font * 0.4f + size.x, top + size.y), font);
  // The rectangles do not overlap, so at most one is clicked and `yes` alone carries the answer.
  if (yes || no) actions.AnswerQuit(yes);
}
