#pragma once
// Registers the services layer's component types and their configurable fields
// with the engine's registry, with their execution orders: QVManager before
// everything (ORDER_SERVICES_ROOT), the other managers next (ORDER_SERVICES).
// Idempotent. The services root is then written as a template: a root object
// with QVManager and one child object per manager (data/Services/QVServices.json).
void RegisterServicesComponents();
