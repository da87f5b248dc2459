/*
 * Builds the surroundings the custom render texture tests run in: registered classes, graphics
 * caps that allow every format, a recording device, a global shader pass context and the manager
 * itself. SetUp puts them up in order of need, and TearDown takes them down, deleting the test's
 * objects while the manager and the device still exist. The helpers make shaders, materials and
 * textures that the fixture cleans up, so a test can work with plain references.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTexture.h"
#include "Runtime/Graphics/RenderTexture/Custom/CustomRenderTextureManager.h"
#include "Runtime/Graphics/RenderTexture/Tests/ActiveTargetTestSupport.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

inline void EnsureCustomRenderTextureClassesForTests()
{
    EnsureRenderTextureClassForTests();
    // A function-local static, so the registration runs once per process however many tests call
    // it; the type registry is built after the last class is in.
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(CustomRenderTexture, "Core");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// The manager on a recording device of the null renderer with its target
// tracked, shaders built by the runtime shader and listed in a shader map,
// and the global pass context; textures and materials made here are
// destroyed when the test ends.
class CustomRenderTextureTest : public TextureTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
    TestDynamicVBO::ScopedMaker m_GfxDeviceServicesSeam;

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureCustomRenderTextureClassesForTests();
        ShaderRegistriesTest::ResetShaderRegistries();
        GraphicsCaps& caps = GetGraphicsCaps();
        // All bits are set, so no format is refused whatever usage a test asks for; the size
        // limits below leave room for the small test textures in the same way.
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 16384;
        caps.maxCubeMapSize = 16384;
        caps.npotRTSupport = 2;
        caps.hasRenderTo3DTexture = true;
        caps.has3DTextures = true;
        caps.shaderCaps |= (1u << 10) | (1u << 13);
        TestDynamicVBO::Install(m_GfxDeviceServicesSeam);
        DeclareFullScreenQuadFormat();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // Taken before the device and its program services change, and put back in TearDown once
        // the device is unset.
        m_SavedPrograms.Take();
        m_Device.SetRenderer(kGfxRendererNull);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        // Listed ahead of the shaders, materials and textures a test makes, so the reverse walk in
        // TearDown deletes it after them.
        m_Objects.push_back(m_Mapper);
        // Comes last, when the device and the pass context exist, and before a test makes its
        // first texture, which joins the manager's lists.
        CustomRenderTextureManager::Create();
    }
    void TearDown() override
    {
        // No texture may still be the active target when it is deleted below.
        RenderTexture::ResetActiveToBackBuffer();
        // Textures leave the manager's lists before it goes.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            Object::DeleteInstance(*it);
        m_Objects.clear();
        CustomRenderTextureManager::Destroy();
        ClearBlitMaterialCache();
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        TextureTest::TearDown();
    }

    // Dereferences without a check, so it is valid only between Create in SetUp and Destroy in
    // TearDown.
    CustomRenderTextureManager& Manager() { return *GetCustomRenderTextureManager(); }

    // A built shader of the passes with the texture and vector properties
    // the passes read, listed in the map under its name.
    Shader* ListShader(const char* name, int passCount = 1)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
            passes.push_back(MakePass(std::string("P").append(std::to_string(i)).c_str(), nullptr));
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader(passes)});
        const char* const textures[] = {"_MainTex", "_Input", "_SelfTexture2D", "_SelfTexture3D", "_SelfTextureCube"};
        for (const char* texture : textures)
        {
            parsed.m_Props.push_back(SerializedProperty());
            parsed.m_Props.back().m_Name = texture;
            parsed.m_Props.back().m_Type = kSerializedPropertyTexture;
            parsed.m_Props.back().m_DefTexture.m_DefaultName = "white";
        }
        const char* const vectors[] = {"_Color", "_CustomRenderTextureInfo", "CustomRenderTextureParameters"};
        for (const char* vector : vectors)
        {
            parsed.m_Props.push_back(SerializedProperty());
            parsed.m_Props.back().m_Name = vector;
            parsed.m_Props.back().m_Type = kSerializedPropertyVector;
        }
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Objects.push_back(shader);
        BuildShaderFromParsedForm(shader, parsed);
        // Written straight into the map, so the name index has to be rebuilt before a search by
        // name can find the shader.
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        m_Mapper->GetShaders().RebuildNameIndex();
        return shader;
    }

    Material& NewMaterial(int passCount = 1)
    {
        // The object list grows by a shader and a material per call, which keeps the names apart:
        // with one object listed the shader is Test/Update1, and the next material's is
        // Test/Update3.
        Shader* shader = ListShader(("Test/Update" + std::to_string(m_Objects.size())).c_str(), passCount);
        Material* material = Material::CreateMaterial(shader, kHideFlagsNone);
        m_Objects.push_back(material);
        return *material;
    }

    CustomRenderTexture& NewCustom(const char* name = "CRT", int width = 64, int height = 32)
    {
        CustomRenderTexture& texture = NewTexture<CustomRenderTexture>(name);
        texture.SetWidth(width);
        texture.SetHeight(height);
        return texture;
    }

    // Count of zone draws, and the targets bound, as the device saw them.
    int ZoneDraws() const { return m_Device.CountCalls(kGfxOpDrawNullGeometry); }

    ScriptMapper* m_Mapper = nullptr;
    // Takes m_Device, a base class member and so constructed before this one.
    ActiveTargetTracker m_Targets{m_Device};

private:
    GpuProgramStateSnapshot m_SavedPrograms;
};
