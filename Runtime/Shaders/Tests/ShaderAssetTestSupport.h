/*
 * Lets shader tests run the Shader class on a service double instead of a real runtime shader. The
 * fixture registers the classes, installs the double and keeps a list of the shaders it makes; the
 * double turns a supported parsed form into a small heap record that the Shader code carries
 * around as an opaque Prismal::IntShader pointer. Counters and the list of material replacements
 * show a test what the Shader code asked for. Teardown has an order to keep: shaders are deleted
 * first, while the double is still installed to take their destroy calls.
 */
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

class Texture;

// The classes shader assets need, registered once per process; textures as
// a record without a factory.
inline void EnsureShaderClassesForTests()
{
    // The initialiser of a static local runs once per process, so each fixture can call this from
    // its SetUp.
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        VELTO_ENSURE_CLASS_FOR_TESTS(Shader, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ScriptMapper, "Core");
        TypeRegistrationDesc texture;
        texture.type = MutableTypeOf<Texture>();
        texture.init.base = TypeOf<NamedObject>();
        texture.init.className = "Texture";
        texture.init.classNamespace = "";
        texture.init.moduleName = "Core";
        texture.init.persistentTypeID = 27;
        EnsureTypeRegisteredForTests(texture);
        InitializeTypeRegistry();
        RegisterDefaultSafeReadConverters();
        return true;
    }();
    (void)registered;
}

// A runtime shader of the test double: its subshaders, whether each casts
// shadows and the index of its shadow-caster pass (-1: none).
struct FakeRuntimeShader
{
    std::vector<bool> castsShadows;
    std::vector<int32_t> shadowPass;
    std::string builtFrom;
};

// Stands in for the runtime shader and the materials: a parsed form with
// subshaders builds a runtime shader with as many (none when its name begins
// with "Unsupported"); every call is counted.
class FakeShaderAssetServices : public ShaderAssetServices
{
public:
    Prismal::IntShader* CreateRuntimeShader(SerializedShader& parsedForm, std::vector<PPtr<Shader>>&, bool, Shader&) override
    {
        // Counted before the name is checked, so a refused shader adds to creates as well, with no
        // destroy to match it.
        ++creates;
        if (std::string_view(parsedForm.m_Name).starts_with("Unsupported"))
            return nullptr;
        FakeRuntimeShader* fake = new FakeRuntimeShader();
        fake->builtFrom = std::string(std::string_view(parsedForm.m_Name));
        for (const SerializedSubShader& subShader : parsedForm.m_SubShaders)
        {
            // Both vectors get one entry per subshader, so they stay equally long. A level of 0 or
            // more means the subshader casts shadows. The last pass counts as the shadow caster:
            // two passes give index 1, no passes give -1.
            fake->castsShadows.push_back(subShader.m_LOD >= 0);
            fake->shadowPass.push_back(subShader.m_Passes.empty() ? -1 : static_cast<int32_t>(subShader.m_Passes.size()) - 1);
        }
        return reinterpret_cast<Prismal::IntShader*>(fake);
    }
    void DestroyRuntimeShader(Prismal::IntShader* shader) override
    {
        ++destroys;
        // The cast undoes the one in CreateRuntimeShader, so only pointers made there may be
        // passed in.
        delete Fake(shader);
    }
    void UpdateSubShaderInfo(Prismal::IntShader&, const Shader&) override { ++updates; }
    int32_t GetSubShaderCount(const Prismal::IntShader& shader) override { return static_cast<int32_t>(Fake(shader).castsShadows.size()); }
    Prismal::Pass* FindShadowCasterPassInSubShader(Prismal::IntShader& shader, int32_t subShader, int32_t& passIndex) override
    {
        // Looks at the passes alone, not at castsShadows, so a subshader that casts no shadows but
        // has passes still yields one. subShader must be below the subshader count.
        passIndex = Fake(shader).shadowPass[static_cast<size_t>(subShader)];
        if (passIndex < 0)
        {
            // The -1 stays inside the double; the caller sees index 0 together with a null pass.
            passIndex = 0;
            return nullptr;
        }
        // The element's address merely serves as a non-null pass pointer. It is meant for
        // comparing, not for use as a Pass.
        return reinterpret_cast<Prismal::Pass*>(&Fake(shader).shadowPass[static_cast<size_t>(subShader)]);
    }
    bool DoesSubShaderCastShadows(const Prismal::IntShader& shader, int32_t subShader) override
    {
        return Fake(shader).castsShadows[static_cast<size_t>(subShader)];
    }
    void RemoveUnsupportedSubShaders(Prismal::IntShader& shader) override
    {
        // Treats every subshader as unsupported, so the count is 0 afterwards.
        Fake(shader).castsShadows.clear();
        Fake(shader).shadowPass.clear();
    }
    void ReplaceShaderInAllMaterials(Shader* shader) override { materialReplacements.push_back(shader); }

    static FakeRuntimeShader* Fake(Prismal::IntShader* shader) { return reinterpret_cast<FakeRuntimeShader*>(shader); }
    static FakeRuntimeShader& Fake(const Prismal::IntShader& shader)
    {
        return *reinterpret_cast<FakeRuntimeShader*>(const_cast<Prismal::IntShader*>(&shader));
    }

    int creates = 0;
    int destroys = 0;
    int updates = 0;
    std::vector<Shader*> materialReplacements;
};

// Collects the console's text and the log's records, quietly.
class ShaderLogCapture : public LogCapture
{
public:
    ShaderLogCapture() { SetConsoleHook(&Collect, this); }
    const std::string& Console() const { return m_Console; }

private:
    // Static so that it can be a plain function pointer; userData brings back the capture given to
    // SetConsoleHook. A single message is cut at 2047 characters, while m_Console keeps growing
    // over all messages.
    static bool Collect(void* userData, const char* format, va_list args)
    {
        char buffer[2048];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        static_cast<ShaderLogCapture*>(userData)->m_Console += buffer;
        return true;
    }
    std::string m_Console;
};

// Registered classes and registries, the test double installed, and a clean
// set of shader globals.
class ShaderAssetTest : public ShaderRegistriesTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        EnsureShaderClassesForTests();
        m_ShaderAssetServicesSeam.Install(&services);
        // Without a load function no built-in shader is found, so a test that wants an error
        // shader has to supply one.
        m_BuiltinShaderServicesSeam->load = nullptr;
    }
    void TearDown() override
    {
        // Must come before the double is removed, because a shader's destruction calls the
        // services.
        for (Object* object : created)
            Object::DeleteInstance(object);
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        // services is declared after the seam and so is destroyed before it; the pointer to it is
        // taken out here.
        m_ShaderAssetServicesSeam.Install(nullptr);
        // A test may have made a local device the backend; clearing the pointer keeps it from
        // reaching the next test.
        SetBackendGfxDevice(nullptr);
        ShaderRegistriesTest::TearDown();
    }

    // A shader made in code, deleted at the end of the test.
    Shader* NewShader()
    {
        Shader* shader = CreateObjectFromCode<Shader>();
        created.push_back(shader);
        return shader;
    }

    FakeShaderAssetServices services;
    // A test that deletes a shader itself has to take it out of this list, or TearDown deletes it
    // a second time.
    std::vector<Object*> created;
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};
