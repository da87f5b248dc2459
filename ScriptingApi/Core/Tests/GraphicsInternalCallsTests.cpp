/*
 * Verifies that a fixed list of managed call signatures can be resolved to native functions and
 * that each name is registered exactly once. The registrations are first tallied by name over the
 * bindings module's manifest and six module manifests. Each signature is then looked up in full
 * through the managed runtime, and its name, cut off before the parameter list, is checked against
 * the tally. The two checks differ: the lookup catches a wrong or missing signature, while the
 * tally catches a name registered twice.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>

#include "Host/ManagedRuntime/InternalCall.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Scripting/InternalCallManifest.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

// The texture, render-texture, shader, compute-shader, material and format
// scripting modules list their own calls.
VELTO_MODULE_INTERNAL_CALLS(VeltoTexture)
VELTO_MODULE_INTERNAL_CALLS(VeltoRenderTexture)
VELTO_MODULE_INTERNAL_CALLS(VeltoShaders)
VELTO_MODULE_INTERNAL_CALLS(VeltoComputeShader)
VELTO_MODULE_INTERNAL_CALLS(VeltoMaterialScripting)
VELTO_MODULE_INTERNAL_CALLS(VeltoGraphicsFormatScripting)

namespace
{
// The texture, render-texture, material, shader and format calls by the full
// texts their wrappers use: each is registered once, with a native function,
// in the bindings module's manifest or its module's own.
TEST(GraphicsInternalCallsTest, EveryTextureMaterialAndFormatCallIsRegisteredOnce)
{
    // This is a plain test without a fixture, so it brings up the environment itself, before the
    // first lookup.
    apitest::EnsureScriptingApiTestEnvironment();
    // Signatures must match character for character, including full type names and the & on
    // by-reference parameters. Long ones are split into adjacent literals that the compiler joins,
    // so only a comma ends an entry. A comma lost between two entries would merge them into one
    // signature that does not exist.
    const char* const texts[] = {
        "VeltoEngine.Texture::GetDataWidth()",
        "VeltoEngine.Texture::GetDataHeight()",
        "VeltoEngine.Texture::get_isReadable()",
        "VeltoEngine.Texture::get_wrapMode()",
        "VeltoEngine.Texture::get_texelSize_Injected(VeltoEngine.Vector2&)",
        "VeltoEngine.Texture::GetNativeTexturePtr()",
        "VeltoEngine.Texture2D::get_mipmapCount()",
        "VeltoEngine.Texture2D::get_format()",
        "VeltoEngine.Texture2D::get_whiteTexture()",
        "VeltoEngine.Texture2D::Internal_CreateImpl(VeltoEngine.Texture2D,System.Int32,System.Int32,VeltoEngine.Experimental.Rendering."
        "GraphicsFormat,VeltoEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)",
        "VeltoEngine.Texture2D::get_isReadable()",
        "VeltoEngine.Texture2D::ApplyImpl(System.Boolean,System.Boolean)",
        "VeltoEngine.Texture2D::ResizeImpl(System.Int32,System.Int32)",
        "VeltoEngine.Texture2D::GetPixelBilinearImpl_Injected(System.Int32,System.Single,System.Single,VeltoEngine.Color&)",
        "VeltoEngine.Texture2D::ReadPixelsImpl_Injected(VeltoEngine.Rect&,System.Int32,System.Int32,System.Boolean)",
        "VeltoEngine.Texture2D::SetPixelsImpl(System.Int32,System.Int32,System.Int32,System.Int32,VeltoEngine.Color[],System.Int32,System."
        "Int32)",
        "VeltoEngine.Texture2D::SetAllPixels32(VeltoEngine.Color32[],System.Int32)",
        "VeltoEngine.Texture2D::GetWritableImageData(System.Int32)",
        "VeltoEngine.Texture2D::GetRawTextureData()",
        "VeltoEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)",
        "VeltoEngine.Texture2D::GetPixels32(System.Int32)",
        "VeltoEngine.Texture2D::PackTextures(VeltoEngine.Texture2D[],System.Int32,System.Int32,System.Boolean)",
        "VeltoEngine.Cubemap::Internal_CreateImpl(VeltoEngine.Cubemap,System.Int32,VeltoEngine.Experimental.Rendering.GraphicsFormat,"
        "VeltoEngine.Experimental.Rendering.TextureCreationFlags,System.IntPtr)",
        "VeltoEngine.Cubemap::get_isReadable()",
        "VeltoEngine.Texture3D::get_isReadable()",
        "VeltoEngine.Texture3D::Internal_CreateImpl(VeltoEngine.Texture3D,System.Int32,System.Int32,System.Int32,VeltoEngine.Experimental."
        "Rendering.GraphicsFormat,VeltoEngine.Experimental.Rendering.TextureCreationFlags)",
        "VeltoEngine.Texture2DArray::get_isReadable()",
        "VeltoEngine.Texture2DArray::Internal_CreateImpl(VeltoEngine.Texture2DArray,System.Int32,System.Int32,System.Int32,VeltoEngine."
        "Experimental.Rendering.GraphicsFormat,VeltoEngine.Experimental.Rendering.TextureCreationFlags)",
        "VeltoEngine.CubemapArray::get_isReadable()",
        "VeltoEngine.CubemapArray::Internal_CreateImpl(VeltoEngine.CubemapArray,System.Int32,System.Int32,VeltoEngine.Experimental."
        "Rendering.GraphicsFormat,VeltoEngine.Experimental.Rendering.TextureCreationFlags)",
        "VeltoEngine.RenderTexture::get_width()",
        "VeltoEngine.RenderTexture::get_height()",
        "VeltoEngine.RenderTexture::set_width(System.Int32)",
        "VeltoEngine.RenderTexture::set_height(System.Int32)",
        "VeltoEngine.RenderTexture::set_format(VeltoEngine.RenderTextureFormat)",
        "VeltoEngine.RenderTexture::set_depth(System.Int32)",
        "VeltoEngine.RenderTexture::SetSRGBReadWrite(System.Boolean)",
        "VeltoEngine.RenderTexture::GetActive()",
        "VeltoEngine.RenderTexture::SetActive(VeltoEngine.RenderTexture)",
        "VeltoEngine.RenderTexture::Internal_Create(VeltoEngine.RenderTexture)",
        "VeltoEngine.RenderTexture::SetRenderTextureDescriptor_Injected(VeltoEngine.RenderTextureDescriptor&)",
        "VeltoEngine.RenderTexture::GetDescriptor_Injected(VeltoEngine.RenderTextureDescriptor&)",
        "VeltoEngine.RenderTexture::GetTemporary_Internal_Injected(VeltoEngine.RenderTextureDescriptor&)",
        "VeltoEngine.RenderTexture::ReleaseTemporary(VeltoEngine.RenderTexture)",
        "VeltoEngine.Shader::Find(System.String)",
        "VeltoEngine.Shader::PropertyToID(System.String)",
        "VeltoEngine.Material::CreateWithShader(VeltoEngine.Material,VeltoEngine.Shader)",
        "VeltoEngine.Material::CreateWithMaterial(VeltoEngine.Material,VeltoEngine.Material)",
        "VeltoEngine.Material::CreateWithString(VeltoEngine.Material)",
        "VeltoEngine.Material::get_shader()",
        "VeltoEngine.Material::HasProperty(System.Int32)",
        "VeltoEngine.Material::EnableKeyword(System.String)",
        "VeltoEngine.Material::DisableKeyword(System.String)",
        "VeltoEngine.Material::SetPass(System.Int32)",
        "VeltoEngine.Material::SetFloatImpl(System.Int32,System.Single)",
        "VeltoEngine.Material::SetColorImpl_Injected(System.Int32,VeltoEngine.Color&)",
        "VeltoEngine.Material::SetTextureImpl(System.Int32,VeltoEngine.Texture)",
        "VeltoEngine.Material::GetFloatImpl(System.Int32)",
        "VeltoEngine.Material::GetColorImpl_Injected(System.Int32,VeltoEngine.Color&)",
        "VeltoEngine.Material::GetTextureImpl(System.Int32)",
        "VeltoEngine.Material::SetTextureOffsetImpl_Injected(System.Int32,VeltoEngine.Vector2&)",
        "VeltoEngine.Material::SetTextureScaleImpl_Injected(System.Int32,VeltoEngine.Vector2&)",
        "VeltoEngine.ComputeShader::FindKernel(System.String)",
        "VeltoEngine.Experimental.Rendering.GraphicsFormatUtility::GetGraphicsFormat_Native_TextureFormat(VeltoEngine.TextureFormat,System."
        "Boolean)",
        "VeltoEngine.Experimental.Rendering.GraphicsFormatUtility::IsSRGBFormat(VeltoEngine.Experimental.Rendering.GraphicsFormat)",
        "VeltoEngine.Experimental.Rendering.GraphicsFormatUtility::GetRenderTextureFormat(VeltoEngine.Experimental.Rendering."
        "GraphicsFormat)",
        "VeltoEngine.Experimental.Rendering.GraphicsFormatUtility::IsCompressedTextureFormat(VeltoEngine.TextureFormat)",
    };
    // Guards the table itself. A lost comma or a deleted row changes the length and stops the test
    // here, so whoever adds or removes a signature must update this number too.
    ASSERT_EQ(std::size(texts), 67u);
    // Keyed by the name without parameters and shared by all the manifests, so the same name in
    // two of them adds up to 2. Overloads of one method would also fall under a single key.
    std::map<std::string, int> registrations;
    const auto countRegistrations = [&registrations](const InternalCallManifestEntry* manifest, size_t count)
    {
        // An entry without a register function does not count as a registration. A call that is
        // listed but has no function therefore stays at zero and fails the final check.
        for (size_t i = 0; i < count; ++i)
            if (manifest[i].registerCall != nullptr)
                ++registrations[manifest[i].name];
    };
    using ManifestGetter = const InternalCallManifestEntry* (*)(size_t&);
    // The bindings module's manifest comes first, then one from each module declared at the top. A
    // further module needs both its declaration there and its getter in this list; without the
    // getter its calls would be tallied as zero.
    for (ManifestGetter manifest :
         {&GetInternalCallManifest, &velto_module_calls_VeltoTexture::GetInternalCallManifest,
          &velto_module_calls_VeltoRenderTexture::GetInternalCallManifest, &velto_module_calls_VeltoShaders::GetInternalCallManifest,
          &velto_module_calls_VeltoComputeShader::GetInternalCallManifest,
          &velto_module_calls_VeltoMaterialScripting::GetInternalCallManifest,
          &velto_module_calls_VeltoGraphicsFormatScripting::GetInternalCallManifest})
    {
        // The getter returns the first entry and reports the length through this reference, so it
        // has to run before the count is passed on.
        size_t count = 0;
        const InternalCallManifestEntry* entries = manifest(count);
        countRegistrations(entries, count);
    }
    for (const char* text : texts)
    {
        // Zeroed for each signature, so the null test below cannot pass on a function left over
        // from the previous lookup.
        managed::InternalCallEntry entry = {};
        // Non-fatal and labelled with the signature, so one run lists every missing call instead
        // of stopping at the first.
        EXPECT_TRUE(managed::FindInternalCall(text, &entry)) << text;
        EXPECT_NE(entry.function, nullptr) << text;
        // Copies the characters before the first parenthesis:
        // "VeltoEngine.Shader::Find(System.String)" has it at index 24, which leaves
        // "VeltoEngine.Shader::Find". Each text in the table needs a parenthesis, because without
        // one the length would be npos and the constructor would throw.
        const std::string name(text, std::string(text).find('('));
        // Indexing the map inserts a zero for an unknown name, so a call absent from every
        // manifest reads as 0 and fails. A value of 2 or more means a duplicate, even when the
        // lookup above succeeded.
        EXPECT_EQ(registrations[name], 1) << name;
    }
}
} // namespace
