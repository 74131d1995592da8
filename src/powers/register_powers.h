#pragma once
// Registers the powers components (type names and editor fields) with the component registry.
void RegisterPowersComponents();
