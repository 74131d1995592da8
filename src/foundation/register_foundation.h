#pragma once
// Registers the foundation's component types with the engine's registry and sets
// the execution orders the game relies on: the services manager is created and
// started before everything else, the Game before every component that
// subscribes to it in its creation step. Idempotent.
void RegisterFoundationComponents();

// Execution orders (lower first). Types not listed run at 0.
inline constexpr int ORDER_SERVICES_ROOT = -1000;  // QVManager
inline constexpr int ORDER_SERVICES = -900;        // the other managers
inline constexpr int ORDER_GAME = -500;            // Game
inline constexpr int ORDER_CORE_SERVICES = -400;   // DataManager, ResourcesManager, Player, Cam
inline constexpr int ORDER_CATALOG = -300;         // DinoDatas, read by the progression and the selection
