#pragma once
// Registers the game components (type names and editor fields) with the component registry.
void RegisterGameComponents();
