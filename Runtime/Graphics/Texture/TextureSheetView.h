#pragma once

#include <cstdint>

#include "Runtime/Shaders/ShaderTextureProperty.h"

class Texture;

// Lets a property sheet bind a texture object. Texture keeps its own id type
// and virtual set, so the sheet reads it through this view instead: the plain
// binding is the texture's id with its data size, the alternate binding the
// base id with its GPU size (as FillTextureBindingFromTexture). Lives no
// longer than the call that hands it to the sheet.
class TextureSheetView final : public PropertySheetTexture
{
public:
    explicit TextureSheetView(const Texture& texture) : m_Texture(texture) {}

    bool IsTreatedAsAbsent() const override { return false; }
    int32_t GetTextureID() const override;
    int32_t GetAlternateTextureID() const override;
    int32_t GetDimension() const override;
    int32_t GetExtraWord() const override;
    int32_t GetMultisampled() const override;
    float GetTexelWidth() const override;
    float GetTexelHeight() const override;
    void GetSize(int32_t& width, int32_t& height) const override;
    void GetAlternateSize(int32_t& width, int32_t& height) const override;
    int32_t GetUsageMode() const override;
    int32_t GetColorSpaceValue() const override;

private:
    const Texture& m_Texture;
};
