#pragma once
// Registers the herd components (type names and editor fields) with the component registry.
void RegisterHerdComponents();
