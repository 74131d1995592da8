#pragma once
// The physics layers of the game's scenes and templates, in one place.
namespace Layers {
inline constexpr int GROUND = 8;
inline constexpr int LEADERS = 9;    // the player's and the computer leaders
inline constexpr int FOLLOWERS = 10;  // followers and dragons
inline constexpr int BUILDINGS = 12;  // the camera's see-through test casts against this one only
inline constexpr int CARS = 13;
inline constexpr int DEBRIS = 14;
inline constexpr int PICKUPS = 15;
}  // namespace Layers
