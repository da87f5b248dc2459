#pragma once

class ModuleRegistration;

// Fills the cameras' billboard services: each camera's render set-up sets the
// billboard keyword in its pass context and the billboard vectors in the
// device's built-in values (without a device, the keyword only).
void RegisterBillboardModule(ModuleRegistration& registration);
