#include "Runtime/Graphics/Texture/TextureModule.h"

#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterTextureModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(&RegisterClass_Texture);
    registration.AddClass(&RegisterClass_Texture2D);
    registration.AddClass(&RegisterClass_LowerResBlitTexture);
}
