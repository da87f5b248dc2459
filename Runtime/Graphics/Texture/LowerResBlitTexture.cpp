/*
 * Unregisters the blit texture's id from the resource map before the base class tears the object
 * down.
 */
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"

#include "Runtime/GfxDevice/GfxResourceIDMap.h"

VELTO_IMPLEMENT_OBJECT_CLASS(LowerResBlitTexture, LowerResBlitTexture::kPersistentTypeID, "")

void LowerResBlitTexture::PrepareForDestruction()
{
    GetTextureResourceMap().UpdateResource(GetTextureID().m_ID, nullptr);
    Super::PrepareForDestruction();
}
