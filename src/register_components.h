#pragma once
// Registers every component type the game's data can name: the engine's and the
// game's. Call once at start-up before any scene or template loads (idempotent).
void RegisterAllComponents();
