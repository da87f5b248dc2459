#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the `GUILayer` and
// `GUITexture` classes, the camera's GUI layer drawing and the scripted hit
// test.
void RegisterGUILayerModule(ModuleRegistration& registration);
