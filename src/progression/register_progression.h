#pragma once
// Registers the progression components (type names and editor fields) with the component registry.
void RegisterProgressionComponents();
