/*
 * Answers a property sheet's queries by forwarding them to the wrapped texture. The view keeps
 * only a reference and caches nothing, so the texture must outlive it and each answer reflects the
 * texture at the time of the call.
 */
#include "Runtime/Graphics/Texture/TextureSheetView.h"

#include "Runtime/Graphics/Texture/Texture.h"

int32_t TextureSheetView::GetTextureID() const
{
    return static_cast<int32_t>(m_Texture.GetTextureID().m_ID);
}

int32_t TextureSheetView::GetAlternateTextureID() const
{
    // The qualified name bypasses virtual dispatch, so the base class's id comes back even if the
    // texture's own class overrides GetTextureID.
    return static_cast<int32_t>(m_Texture.Texture::GetTextureID().m_ID);
}

int32_t TextureSheetView::GetDimension() const
{
    return m_Texture.GetDimension();
}

int32_t TextureSheetView::GetExtraWord() const
{
    return m_Texture.GetUsageWord();
}

int32_t TextureSheetView::GetMultisampled() const
{
    return m_Texture.IsMultisampleBound() ? 1 : 0;
}

float TextureSheetView::GetTexelWidth() const
{
    return m_Texture.GetTexelSize().x;
}

float TextureSheetView::GetTexelHeight() const
{
    return m_Texture.GetTexelSize().y;
}

void TextureSheetView::GetSize(int32_t& width, int32_t& height) const
{
    width = m_Texture.GetDataWidth();
    height = m_Texture.GetDataHeight();
}

void TextureSheetView::GetAlternateSize(int32_t& width, int32_t& height) const
{
    width = m_Texture.GetGPUWidth();
    height = m_Texture.GetGPUHeight();
}

int32_t TextureSheetView::GetUsageMode() const
{
    return m_Texture.GetLightmapFormat();
}

int32_t TextureSheetView::GetColorSpaceValue() const
{
    return m_Texture.GetStoredColorSpace();
}
