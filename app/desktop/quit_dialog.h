#pragma once
// The question Esc asks on the home screen before the game quits, drawn with
// Dear ImGui over the frame. Yes / No by mouse; Enter answers yes and Esc no
// through KeyActions.
class KeyActions;

// Draws the question while `actions.QuitAsked()`; call between ImGui::NewFrame and Render.
void DrawQuitDialog(KeyActions& actions, int width, int height);
