#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the texture classes Texture, Texture2D and LowerResBlitTexture, under the
// engine module "Core".
void RegisterTextureModule(ModuleRegistration& registration);
