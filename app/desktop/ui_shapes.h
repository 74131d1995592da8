#pragma once
// Sprites the window draws from code instead of from a shape file (see
// I18nFlag for those): round shapes, and the frames of a video.
//
//   "Shapes/Ring"   the outline of the circle inscribed in the rectangle (a
//                   tenth of its diameter thick) over a faint disc
//   "Shapes/Disc"   the filled circle inscribed in the rectangle
//   "<url>#<frame>" a video frame as engine::VideoPlayer::Texture() names it;
//                   nothing decodes the file, so the frame is a picture made
//                   from the frame number that moves as the video plays
//
// The image's colour tints every shape.
#include <imgui.h>

#include <string>

// Draws `sprite` over the rectangle tl..br (ImGui pixels) when it is one of
// the shapes above; false, and nothing drawn, otherwise.
bool DrawBuiltInSprite(ImDrawList* dl, const std::string& sprite, ImVec2 tl, ImVec2 br, ImU32 tint);

// Whether `sprite` names a video frame ("<url>#<frame>").
bool IsVideoFrameSprite(const std::string& sprite);
