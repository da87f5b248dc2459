#pragma once

class ModuleRegistration;

// The XR layer's registration: the frame's XR steps ("Initialization/XREarlyUpdate",
// "EarlyUpdate/XRUpdate", "FixedUpdate/XRFixedUpdate"), the before-render
// lists ahead of the managed before-render event, the pause change, and the
// layer's start-up objects.
void RegisterXRModule(ModuleRegistration& registration);
