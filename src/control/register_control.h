#pragma once
// Registers the control components (type names and editor fields) with the component registry.
void RegisterControlComponents();
