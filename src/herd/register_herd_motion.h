#pragma once
// Registers the herd's motion components (flocking, roaming, agent wrapper).
void RegisterHerdMotionComponents();
