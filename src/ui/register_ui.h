#pragma once
// Registers the ui components (type names and editor fields) with the component registry.
void RegisterGameUiComponents();
