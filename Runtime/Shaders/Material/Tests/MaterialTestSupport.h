/*
 * Gives material tests a fixture with real shaders, materials and textures on a recording device.
 * SetUp registers the classes, replaces the services, saves the GPU program state and then
 * installs the device and the global pass context. TearDown deletes the test's objects first, then
 * the class state, the context and the device, so nothing is destroyed after what it may still
 * use. The Build and New helpers record what they make in one list that owns it; a test that
 * deletes such an object itself must take it off the list first.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/GpuProgramStateSnapshot.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

// The classes materials need, registered once per process: shaders, the
// name map, textures (with the texture tests' concrete texture) and materials.
inline void EnsureMaterialClassesForTests()
{
    // A function-local static runs the lambda on the first call only, although SetUp calls this
    // function for each test.
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        EnsureObjectClassRegisteredForTests<TestTexture>(900801, "TestTexture", "", "Tests");
        VELTO_ENSURE_CLASS_FOR_TESTS(Material, "Core");
        InitializeTypeRegistry();
        RegisterDefaultSafeReadConverters();
        return true;
    }();
    (void)registered;
    // This stands outside the once-only block and so runs again at each call.
    Texture::InitializeClass();
}

// A shader property for a parsed form.
inline SerializedProperty MakeShaderProperty(const char* name, int32_t type, float x = 0.0f, float y = 0.0f, float z = 0.0f, float w = 0.0f)
{
    // The four numbers share one array whatever the type: a float of 0.5 is stored as (0.5, 0, 0,
    // 0). A texture's default name is not set here, so the caller adds it afterwards.
    SerializedProperty property;
    property.m_Name = name;
    property.m_Type = type;
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
    return property;
}

// Materials over real runtime shaders on a recording device of the null
// renderer, with the global pass context; everything made here is destroyed
// and the globals restored when the test ends.
class MaterialTest : public ShaderRegistriesTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;
    Seam<MaterialServices>::ScopedOverride m_MaterialServicesSeam;

protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        EnsureMaterialClassesForTests();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_BuiltinShaderServicesSeam->load = nullptr;
        // The snapshot has to come before the device and its program services are installed, since
        // Restore in TearDown is to bring back the state from before them.
        m_SavedPrograms.Take();
        device.SetRenderer(kGfxRendererNull);
        SetGfxDevice(&device);
        SetBackendGfxDevice(&device);
        InstallGpuProgramDeviceServices();
        CreateGlobalShaderPassContext();
    }
    void TearDown() override
    {
        // Newest first: a material made after its shader is deleted while the shader still exists.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            Object::DeleteInstance(*it);
        created.clear();
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        DestroyGlobalShaderPassContext();
        m_MaterialServicesSeam.Install(nullptr);
        SetGfxDevice(nullptr);
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        ShaderRegistriesTest::TearDown();
    }

    Shader* BuildShader(const SerializedShader& parsed)
    {
        Shader* shader = CreateObjectFromCode<Shader>();
        // The shader is recorded before it is built, so it is deleted at the end whatever the
        // build returns.
        created.push_back(shader);
        return BuildShaderFromParsedForm(shader, parsed);
    }
    // A shader of one pass declaring "_Color" (0.5, 0.5, 0.5, 1), "_Glossiness"
    // 0.5 and "_MainTex".
    Shader* BuildPropertyShader(const char* name = "Test/Props")
    {
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader({MakePass("P", nullptr)})});
        parsed.m_Props.push_back(MakeShaderProperty("_Color", kSerializedPropertyColor, 0.5f, 0.5f, 0.5f, 1.0f));
        parsed.m_Props.push_back(MakeShaderProperty("_Glossiness", kSerializedPropertyFloat, 0.5f));
        parsed.m_Props.push_back(MakeShaderProperty("_MainTex", kSerializedPropertyTexture));
        parsed.m_Props.back().m_DefTexture.m_DefaultName = "white";
        return BuildShader(parsed);
    }
    // The shader may be null, which gives a material without one.
    Material* NewMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        created.push_back(material);
        return material;
    }
    TestTexture* NewTexture(const char* name = "T")
    {
        TestTexture* texture = CreateObjectFromCode<TestTexture>();
        texture->SetName(name);
        created.push_back(texture);
        return texture;
    }

    RecordingGfxDevice device;
    // Each pointer here must still be valid and listed once when TearDown runs, because each entry
    // is deleted.
    std::vector<Object*> created;

private:
    GpuProgramStateSnapshot m_SavedPrograms;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};
