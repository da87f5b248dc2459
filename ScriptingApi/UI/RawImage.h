#pragma once

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/UI/Masking.h"

// Draws any texture as one quad over part of it (the UV rectangle, in
// normalised texture coordinates); without a texture of its own it draws its
// material's main texture, else the white texture. Main thread only.
namespace VeltoEngine::UI
{
class RawImage : public MaskableGraphic
{
    MANAGED_CLASS(RawImage, MaskableGraphic)

public:
    RawImage();

    managed::Ref<Texture> get_texture() { return m_Texture; }
    void set_texture(Texture* value);
    Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(Rect value);

    managed::Ref<Texture> get_mainTexture() override;
    // The texture's size over the UV rectangle, with the anchors collapsed
    // onto the lower one.
    void SetNativeSize() override;

    using MaskableGraphic::OnPopulateMesh;
    void OnPopulateMesh(VertexHelper* vh) override;

private:
    managed::Ref<Texture> m_Texture;
    Rect m_UVRect{0.0f, 0.0f, 1.0f, 1.0f};
};
} // namespace VeltoEngine::UI
