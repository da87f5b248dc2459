#pragma once

class ModuleRegistration;

// The video module's start-up (its descriptor's STARTUP): the video texture
// classes among the engine module "Audio"'s, and the list of video textures
// walked by the audio interface's update, pause and stop entries.
void RegisterVideoModule(ModuleRegistration& registration);
