/*
 * Makes the GUI's clip texture and its four materials on first request and hands out the cached
 * pointers afterwards. The material getters share one helper, which builds a material from a
 * shader name and also makes sure that the clip texture exists. The caches are plain static
 * pointers without a lock, so the calls have to stay on one thread. The registered clean-up
 * callback sets them back to null, after which the next request builds a new object.
 */
#include "Modules/IMGUI/GUIMaterials.h"

#include "Runtime/Graphics/BuiltinTextures/TextureFill.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureSheetView.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
Texture2D* s_GUIClipTexture = nullptr;
Material* s_GUIBlendMaterial = nullptr;
Material* s_GUIBlitMaterial = nullptr;
Material* s_GUIRoundedRectMaterial = nullptr;
Material* s_GUITextMaterial = nullptr;

constexpr int kGUIClipTextureSize = 16;
constexpr HideFlags kGUIMaterialHideFlags = static_cast<HideFlags>(61);

void FillGUIClipTexel(Texture2D&, uint8_t* pixel, int x, int y, int width, int height)
{
    // With a size of 16, rows and columns 1 to 14 give 255, while 0 and 15 give 0. The format is
    // Alpha8, so the one byte written is the whole texel.
    const bool inside = x > 0 && x < width - 1 && y > 0 && y < height - 1;
    *pixel = inside ? 255 : 0;
}

void CleanupGUIMaterialCaches(void*)
{
    ResetGUIMaterialCaches();
}

REGISTER_INIT_CLEANUP(nullptr, CleanupGUIMaterialCaches, 0);

// The shaders convert sampled colours themselves where the flag asks them to.
Material* CreateGUIMaterial(const char* shaderName, bool manualSRGB)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    Material* material = Material::CreateMaterial(shader, kGUIMaterialHideFlags);
    static const FastPropertyName kManualTex2SRGB("_ManualTex2SRGB");
    // The property is written only here, while the material is being made. The text material
    // passes false and keeps the shader's own value.
    if (manualSRGB)
        material->SetFloat(kManualTex2SRGB, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
    // Called for its effect, not its result: it makes the clip texture that the GUI shaders
    // sample, if no earlier call has.
    GetGUIClipTexture();
    return material;
}

Material* GetOrCreateGUIMaterial(Material*& cache, const char* shaderName, bool manualSRGB)
{
    // The parameter is a reference to the caller's static pointer, so the assignment below fills
    // that static.
    if (cache == nullptr)
        cache = CreateGUIMaterial(shaderName, manualSRGB);
    return cache;
}
} // namespace

Texture2D* GetGUIClipTexture()
{
    if (s_GUIClipTexture != nullptr)
        return s_GUIClipTexture;
    Texture2D* texture =
        CreateTexture2DWithFill("VeltoGUIClip", kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, &FillGUIClipTexel, 0, false);
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    if (ShaderPropertySheet* sheet = GetGlobalShaderProperties(); sheet != nullptr)
    {
        static const TexturePropertyNames kClipTextureNames("_GUIClipTexture");
        const TextureSheetView view(*texture);
        sheet->SetTexture(kClipTextureNames, &view);
    }
    s_GUIClipTexture = texture;
    return texture;
}

Material* GetGUIBlendMaterial()
{
    return GetOrCreateGUIMaterial(s_GUIBlendMaterial, "Hidden/Internal-GUITextureClip", true);
}

Material* GetGUIBlitMaterial()
{
    return GetOrCreateGUIMaterial(s_GUIBlitMaterial, "Hidden/Internal-GUITextureBlit", true);
}

Material* GetGUIRoundedRectMaterial()
{
    return GetOrCreateGUIMaterial(s_GUIRoundedRectMaterial, "Hidden/Internal-GUIRoundedRect", true);
}

Material* GetGUITextMaterial()
{
    return GetOrCreateGUIMaterial(s_GUITextMaterial, "Hidden/Internal-GUITextureClipText", false);
}

void ResetGUIMaterialCaches()
{
    s_GUIClipTexture = nullptr;
    s_GUIBlendMaterial = nullptr;
    s_GUIBlitMaterial = nullptr;
    s_GUIRoundedRectMaterial = nullptr;
    s_GUITextMaterial = nullptr;
}
