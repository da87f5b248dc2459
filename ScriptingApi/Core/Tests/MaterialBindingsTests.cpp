/*
 * Drives the script-facing entry points for shaders, materials, compute shaders and graphics
 * formats, first as bare binding functions on hand-made shells and then through the managed
 * wrapper classes. The fixture builds its shaders in memory, points the engine at a recording
 * device and collects the instance IDs of the native objects it makes. A test then calls a binding
 * and compares three outcomes: the returned value, the exception raised and the messages logged.
 * Setup and teardown have to mirror each other, because the device pointers, colour space, shader
 * registries and pass context are state shared with whatever runs next in the process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PropertyNameLookup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/Scripting/GraphicsFormatUtility.bindings.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/ComputeScripting/ComputeShader.bindings.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Material/Scripting/Material.bindings.h"
#include "Runtime/Shaders/ScriptingSetPassRecord.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.bindings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/GpuProgramStateSnapshot.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;

// "Class: message (parameter)" of what the call raised.
template <class F> std::string RaisedWithParameter(F&& call)
{
    // Only managed exceptions are turned into text. Anything else thrown by the call passes
    // through and fails the test in the usual way.
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        managed::Exception* exception = e.GetException().Get();
        std::string text = std::string(exception->GetClass()->GetFullName().c_str()) + ": " +
                           managed::String::ToUTF8(exception->GetMessage().Get()).c_str();
        // The parameter name exists only on argument exceptions, so other classes yield just
        // "Class: message". A null shader, for instance, gives "System.ArgumentNullException:
        // Value cannot be null. (shader)".
        if (auto* argument = managed::As<managed::ArgumentException>(exception).Get())
            if (Ref<managed::String> name = argument->GetParamName())
                text += " (" + std::string(managed::String::ToUTF8(name.Get()).c_str()) + ")";
        return text;
    }
    // An empty text means the call returned normally, so comparing it with an expected exception
    // text fails.
    return "";
}

// The loader lambdas below capture nothing and read the shader from here instead. A test sets it
// before anything can ask for the error shader, and teardown clears it once the shader itself has
// been deleted.
Shader* s_ErrorShaderForTests = nullptr;

// Owns the device, the service overrides and the list of native objects for one test. GoogleTest
// constructs a new fixture for each test, so these members start fresh, while the engine globals
// they are installed into do not and must be reset by hand.
class MaterialBindingsTest : public apitest::ScriptingApiTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    // Order matters here: the base environment comes first because the later steps create engine
    // objects, and the saved program state is taken before the device services are installed, so
    // that teardown can put back what was there earlier.
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        ShaderRegistriesTest::ResetShaderRegistries();
        SetActiveColorSpace(kGammaColorSpace);
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_SavedPrograms.Take();
        // The compute shader variants built below are tagged with this same renderer, which is
        // what makes them the ones for the running device.
        m_Device.SetRenderer(kGfxRendererNull);
        // The current and the backend device are the same recorder, so code reaching for either
        // one ends up at m_Device.
        SetGfxDevice(&m_Device);
        SetBackendGfxDevice(&m_Device);
        InstallGpuProgramDeviceServices();
        // The built-in shaders are fetched once per engine run, a failed fetch
        // included; a test before this one may have fetched them without a
        // loader and not ended its run.
        Shader::CleanupClass();
        CreateGlobalShaderPassContext();
        // The mapper holds the name table that List fills for shader lookup. It is the first ID
        // recorded, so the reverse walk in teardown deletes it last.
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        m_Created.push_back(m_Mapper->GetInstanceID());
    }
    void TearDown() override
    {
        // Walks backwards so that materials go before the shaders they were made from. IDs are
        // stored rather than pointers because some tests delete objects themselves and MaterialOf
        // can record one object twice; a lookup that finds nothing loaded is simply skipped.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
            if (Object* object = InstanceIDToObjectIfLoaded(*it))
                Object::DeleteInstance(object);
        m_Created.clear();
        // Class-level cleanup follows the deletion of the individual objects. Ending the shader
        // run here also drops a built-in shader fetched by this test, which the next test must not
        // receive.
        Material::CleanupClass();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        s_ErrorShaderForTests = nullptr;
        DestroyGlobalShaderPassContext();
        // The device is a member of the fixture and dies with it, so neither global pointer may
        // still refer to it after this point.
        SetGfxDevice(nullptr);
        SetBackendGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        SetActiveColorSpace(kGammaColorSpace);
        ScriptingApiTest::TearDown();
    }

    // Makes a plain managed object to stand on the script side of a binding call. With a native
    // object it is bound to it; with null it stays unbound, which is the state a material shell
    // has before one of the creation bindings fills it in.
    ScriptingObjectRef Shell(Object* native)
    {
        Ref<VeltoEngine::Object> shell = managed::New<VeltoEngine::Object>();
        if (native != nullptr)
            BindScriptingWrapper(shell.Get(), native);
        return ScriptingObjectRef(shell.Get());
    }
    // Builds a shader with one subshader holding passCount passes, all named "P". The count is
    // what SetPass checks its index against, so BuildShader(name, 2) accepts passes 0 and 1.
    Shader* BuildShader(const char* name, int passCount)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < passCount; ++i)
            passes.push_back(MakePass("P", nullptr));
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Created.push_back(shader->GetInstanceID());
        *shader->GetParsedForm() = MakeParsedShader(name, {MakeSubShader(passes)});
        shader->SetName(name);
        shader->SetBaked(true);
        // The build comes after the parsed form has been filled, since that form is the source of
        // the subshader and its passes.
        shader->EnsureBuilt();
        return shader;
    }
    // One pass declaring "_Color" (0.5, 0.5, 0.5, 1), "_Glossiness" 0.5 and
    // "_MainTex".
    Shader* BuildPropertyShader(const char* name)
    {
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader({MakePass("P", nullptr)})});
        const struct
        {
            const char* name;
            int32_t type;
            float value;
        } properties[] = {{"_Color", kSerializedPropertyColor, 0.5f},
                          {"_Glossiness", kSerializedPropertyFloat, 0.5f},
                          {"_MainTex", kSerializedPropertyTexture, 0.0f}};
        for (const auto& entry : properties)
        {
            SerializedProperty property;
            property.m_Name = entry.name;
            property.m_Type = entry.type;
            // The four slots are filled alike whatever the property type: "_Color" becomes (0.5,
            // 0.5, 0.5, 1), and "_MainTex" gets (0, 0, 0, 1).
            property.m_DefValue[0] = property.m_DefValue[1] = property.m_DefValue[2] = entry.value;
            property.m_DefValue[3] = 1.0f;
            parsed.m_Props.push_back(property);
        }
        Shader* shader = CreateObjectFromCode<Shader>();
        m_Created.push_back(shader->GetInstanceID());
        *shader->GetParsedForm() = parsed;
        shader->SetName(name);
        shader->SetBaked(true);
        shader->EnsureBuilt();
        return shader;
    }
    // A compute shader whose variant for the running device lists the
    // kernels in that order.
    ComputeShader* BuildComputeShader(const char* name, std::initializer_list<const char*> kernels)
    {
        ComputeShader* shader = CreateObjectFromCode<ComputeShader>();
        m_Created.push_back(shader->GetInstanceID());
        shader->SetName(name);
        ComputeShaderVariant& variant = shader->GetVariants().emplace_back();
        variant.targetRenderer = kGfxRendererNull;
        // A kernel's place in this list is the index FindKernel answers: with {"Blur2", "Other",
        // "CSMain"}, "CSMain" is 2.
        for (const char* kernel : kernels)
            variant.kernels.emplace_back().name = PropertyNameTextToID(kernel);
        return shader;
    }
    // Goes through the managed constructor, as a script would, instead of binding a ready-made
    // native material.
    Ref<VeltoEngine::Material> NewManagedMaterial(Shader* shader)
    {
        Ref<VeltoEngine::Material> material = managed::New<VeltoEngine::Material>();
        material->Construct(managed::As<VeltoEngine::Shader>(GetOrCreateScriptingWrapper(shader).Get()).Get());
        // Called for its side effect: it records the native material that Construct created, so
        // teardown deletes it. The returned pointer is not needed here.
        MaterialOf(material.Get());
        return material;
    }
    static Ref<managed::String> Name(const char* text) { return managed::String::Create(text); }
    // Registers the shader under a name in the mapper. The map is written directly, so the name
    // index has to be rebuilt afterwards for lookups to see the new entry.
    void List(Shader* shader, const char* name)
    {
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        m_Mapper->GetShaders().RebuildNameIndex();
    }
    // Answers the native material behind a shell, or null if the shell has none, and records its
    // ID for teardown. The cast is unchecked, so the shell must be bound to a material. Calling it
    // repeatedly for one shell is fine, as teardown skips objects already gone.
    Material* MaterialOf(ScriptingObjectPtr shell)
    {
        Object* native = GetCachedNativePointer(shell);
        if (native != nullptr)
            m_Created.push_back(native->GetInstanceID());
        return static_cast<Material*>(native);
    }
    // Callers take Get() from the temporary inside the same expression, which keeps the reference
    // alive until the call using it has returned.
    ScriptingStringRef Text(const char* text) { return NewScriptingStringFromUTF8(text); }

    RecordingGfxDevice m_Device;
    ScriptMapper* m_Mapper = nullptr;
    // Instance IDs in creation order; duplicates and IDs of objects already deleted are allowed.
    std::vector<InstanceID> m_Created;
    GpuProgramStateSnapshot m_SavedPrograms;
    // Setup leaves this one alone. Tests that need the error shader assign its load function
    // themselves.
    Seam<BuiltinShaderServices>::ScopedOverride m_BuiltinShaderServicesSeam;
};

TEST_F(MaterialBindingsTest, FindAnswersTheListedOrLegacyNamedShaderAndNullSilently)
{
    Shader* diffuse = BuildShader("Legacy Shaders/Diffuse", 1);
    List(diffuse, "Legacy Shaders/Diffuse");
    // The shell is bound before the lookup, so Find is expected to answer this very wrapper and
    // not create a second one for the same shader.
    ScriptingObjectRef shell = Shell(diffuse);
    apitest::LoggedMessages logged;
    EXPECT_EQ(Shader_Find(Text("Legacy Shaders/Diffuse").Get()).Get(), shell.Get());
    // The name without its "Legacy Shaders/" prefix was never listed, so this lookup succeeds only
    // through the legacy name handling.
    EXPECT_EQ(Shader_Find(Text("Diffuse").Get()).Get(), shell.Get()) << "the legacy name finds the current shader";
    EXPECT_EQ(Shader_Find(Text("No/Such Shader").Get()).Get(), nullptr);
    EXPECT_TRUE(logged.messages.empty());
}

// Null answers -1, which cannot be confused with a real property because real IDs start at 0.
// Repeating a name must give the same ID and a different name another one.
TEST_F(MaterialBindingsTest, PropertyIdsOfNullAndOfRepeatedNames)
{
    EXPECT_EQ(Shader_PropertyToID(nullptr), -1);
    const int32_t first = Shader_PropertyToID(Text("_Tint").Get());
    EXPECT_GE(first, 0);
    EXPECT_EQ(Shader_PropertyToID(Text("_Tint").Get()), first);
    EXPECT_NE(Shader_PropertyToID(Text("_Other").Get()), first);
}

TEST_F(MaterialBindingsTest, CreationRefusesAMissingShaderOrSource)
{
    Shader* doomedShader = BuildShader("Doomed", 1);
    ScriptingObjectRef deadShader = Shell(doomedShader);
    // Deleting the native object after binding leaves a shell that is itself non-null but has
    // nothing alive behind it. The bindings must refuse it exactly as they refuse null.
    Object::DeleteInstance(doomedShader);
    // This material needs no entry in m_Created, because it is deleted a few lines further down.
    Material* doomedMaterial = Material::CreateMaterial(BuildShader("Live", 1), 0);
    ScriptingObjectRef deadMaterial = Shell(doomedMaterial);
    Object::DeleteInstance(doomedMaterial);

    // Rows with a call pass null themselves. Rows without one put a dead shell in argument, and
    // the loop picks the binding for them from the parameter name found in the expected text.
    const struct
    {
        const char* name;
        std::function<void(ScriptingObjectPtr)> call;
        ScriptingObjectPtr argument;
        const char* raised;
    } cases[] = {
        {"null shader", [](ScriptingObjectPtr self) { Material_CreateWithShader(self, nullptr); }, nullptr,
         "System.ArgumentNullException: Value cannot be null. (shader)"},
        {"destroyed shader", nullptr, deadShader.Get(), "System.ArgumentNullException: Value cannot be null. (shader)"},
        {"null source", [](ScriptingObjectPtr self) { Material_CreateWithMaterial(self, nullptr); }, nullptr,
         "System.ArgumentNullException: Value cannot be null. (source)"},
        {"destroyed source", nullptr, deadMaterial.Get(), "System.ArgumentNullException: Value cannot be null. (source)"},
    };
    for (const auto& c : cases)
    {
        ScriptingObjectRef self = Shell(nullptr);
        const bool isShader = std::string(c.raised).find("(shader)") != std::string::npos;
        EXPECT_EQ(RaisedWithParameter(
                      [&]
                      {
                          if (c.call)
                              c.call(self.Get());
                          else if (isShader)
                              Material_CreateWithShader(self.Get(), c.argument);
                          else
                              Material_CreateWithMaterial(self.Get(), c.argument);
                      }),
                  c.raised)
            << c.name;
        // A refused creation must leave the shell unbound, with no half-made material attached to
        // it.
        EXPECT_EQ(GetCachedNativePointer(self.Get()), nullptr) << c.name;
    }

    // The accepted path, for contrast with the refusals above: a live shader binds a new material
    // to the shell.
    ScriptingObjectRef made = Shell(nullptr);
    Shader* shader = BuildShader("Made", 1);
    Material_CreateWithShader(made.Get(), Shell(shader).Get());
    Material* material = MaterialOf(made.Get());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), shader);
    ScriptingObjectRef copy = Shell(nullptr);
    Material_CreateWithMaterial(copy.Get(), made.Get());
    ASSERT_NE(MaterialOf(copy.Get()), nullptr);
    // The copy is a native object of its own, yet it shares the shader of its source.
    EXPECT_NE(MaterialOf(copy.Get()), material);
    EXPECT_EQ(MaterialOf(copy.Get())->GetShader(), shader);
}

TEST_F(MaterialBindingsTest, AMaterialFromTextCarriesTheErrorShader)
{
    // Has to be set before the binding runs, since the loader reads it at the moment the built-in
    // shader is requested.
    s_ErrorShaderForTests = BuildShader("Hidden/InternalErrorShader", 1);
    m_BuiltinShaderServicesSeam->load = [](const char* name) -> Shader*
    { return std::string(name) == "Internal-ErrorShader.shader" ? s_ErrorShaderForTests : nullptr; };
    ScriptingObjectRef self = Shell(nullptr);
    apitest::LoggedMessages logged;
    // The binding takes no text at all. It logs that the feature is gone and still produces a
    // usable material, so the shell ends up bound instead of raising.
    Material_CreateWithString(self.Get());
    EXPECT_EQ(logged.messages, std::vector<std::string>{"Trying to create a material from string - this is no longer supported."});
    Material* material = MaterialOf(self.Get());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), s_ErrorShaderForTests);
}

TEST_F(MaterialBindingsTest, SetPassChecksTheRangeThenTheFilterThenRecordsTheShader)
{
    // The second pass is for soft vegetation only, which the quality level
    // (none here) leaves off.
    SerializedPass soft = MakePass("Soft", nullptr);
    // This tag is what makes the second pass subject to the quality level. The pass still belongs
    // to the subshader and still counts towards its number of passes.
    SetPassTag(soft, "RequireOptions", "SoftVegetation");
    Shader* shader = CreateObjectFromCode<Shader>();
    m_Created.push_back(shader->GetInstanceID());
    *shader->GetParsedForm() = MakeParsedShader("Two/Passes", {MakeSubShader({MakePass("P", nullptr), soft})});
    shader->SetName("Two/Passes");
    shader->SetBaked(true);
    shader->EnsureBuilt();
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetName("Mat");
    m_Created.push_back(material->GetInstanceID());
    ScriptingObjectRef self = Shell(material);
    // The record is global and may hold values from an earlier SetPass. Starting from 0 and -1
    // makes any later recording visible.
    StoreScriptingSetPassShader(0);
    StoreScriptingSetPassChannelMask(-1);

    // These are the nearest indices outside the valid 0 and 1. For 2 the message reads "Trying to
    // access pass 2, but material 'Mat' subshader (0) has only 2 valid passes.", so the pass that
    // is filtered out is counted as well.
    for (int32_t pass : {-1, 2})
    {
        apitest::LoggedMessages logged;
        EXPECT_FALSE(Material_SetPass(self.Get(), pass)) << pass;
        EXPECT_EQ(logged.messages, std::vector<std::string>{"Trying to access pass " + std::to_string(pass) +
                                                            ", but material 'Mat' subshader (0) has only 2 valid passes."})
            << pass;
        EXPECT_EQ(GetScriptingSetPassRecord().shaderInstanceID, 0) << "nothing recorded for a refused pass";
    }

    {
        apitest::LoggedMessages logged;
        // Index 1 is within range, so there is no message. The filter still refuses it, and the
        // shader must not be recorded.
        EXPECT_FALSE(Material_SetPass(self.Get(), 1));
        EXPECT_TRUE(logged.messages.empty());
        EXPECT_EQ(GetScriptingSetPassRecord().shaderInstanceID, 0);
    }

    EXPECT_TRUE(Material_SetPass(self.Get(), 0));
    EXPECT_EQ(GetScriptingSetPassRecord().shaderInstanceID, shader->GetInstanceID());
    // A successful pass replaces the mask, so from here on -1 again means that it was reset.
    EXPECT_NE(GetScriptingSetPassRecord().channelMask, -1);

    // Another shader going away leaves the record; this one's resets the mask.
    Object::DeleteInstance(BuildShader("Other", 1));
    EXPECT_NE(GetScriptingSetPassRecord().channelMask, -1);
    // The shader now recorded is built again, so a mask gathered from its former passes no longer
    // applies and has to go back to -1.
    shader->BuildFromParsedForm();
    EXPECT_EQ(GetScriptingSetPassRecord().channelMask, -1) << "rebuilt";

    Shader* second = BuildShader("One/Pass", 1);
    Material* secondMaterial = Material::CreateMaterial(second, 0);
    m_Created.push_back(secondMaterial->GetInstanceID());
    ScriptingObjectRef secondShell = Shell(secondMaterial);
    // Setting a pass of another shader fills the mask once more. Without this step the mask would
    // already be -1 and the deletion below would prove nothing.
    EXPECT_TRUE(Material_SetPass(secondShell.Get(), 0));
    EXPECT_EQ(GetScriptingSetPassRecord().shaderInstanceID, second->GetInstanceID());
    EXPECT_NE(GetScriptingSetPassRecord().channelMask, -1);
    // The material outlives its shader here and is deleted in teardown, where the ID of this
    // shader finds nothing loaded.
    Object::DeleteInstance(second);
    EXPECT_EQ(GetScriptingSetPassRecord().channelMask, -1) << "destroyed";
}

TEST_F(MaterialBindingsTest, AMissingKernelLogsAndRaises)
{
    ScriptingObjectRef compute = Shell(BuildComputeShader("Compute", {"Blur2", "Other", "CSMain"}));
    {
        apitest::LoggedMessages logged;
        // Kernels answer with their position, so the last of three is 2 and the middle one is 1.
        EXPECT_EQ(ComputeShader_FindKernel(compute.Get(), Text("CSMain").Get()), 2);
        EXPECT_EQ(ComputeShader_FindKernel(compute.Get(), Text("Other").Get()), 1);
        EXPECT_TRUE(logged.messages.empty());
    }
    // A name the compute shader lacks, and any name on a shader that is no
    // compute shader.
    const struct
    {
        ScriptingObjectRef self;
        // "Blur" is the start of the existing "Blur2", so a lookup comparing only prefixes would
        // wrongly answer 0. The second row uses a kernel name that exists elsewhere, but on an
        // object of the wrong kind.
        const char* name;
    } missing[] = {{compute, "Blur"}, {Shell(BuildShader("Plain", 1)), "CSMain"}};
    for (const auto& entry : missing)
    {
        apitest::LoggedMessages logged;
        EXPECT_EQ(CallAndCatch([&] { ComputeShader_FindKernel(entry.self.Get(), Text(entry.name).Get()); }),
                  "System.ArgumentException: Kernel '" + std::string(entry.name) + "' not found.");
        // The logged line lacks the full stop that ends the exception message, so the two texts
        // are compared separately.
        EXPECT_EQ(logged.messages, std::vector<std::string>{"Kernel '" + std::string(entry.name) + "' not found"});
    }
    // With both arguments null, the missing shader decides the outcome: a null reference with an
    // empty message, and no complaint about a kernel.
    EXPECT_EQ(CallAndCatch([] { ComputeShader_FindKernel(nullptr, nullptr); }), "System.NullReferenceException: ");
}

TEST_F(MaterialBindingsTest, CompressedTextureFormatsAreExactlyTheBlockFormats)
{
    // The range runs past both ends of the expected groups, so negative and too large values are
    // covered as well. For example 12 is compressed and 13 is not, while 64 and 65 are and 66 is
    // not.
    for (int32_t format = -2; format <= 70; ++format)
    {
        const bool expected = (format >= 10 && format <= 12) || (format >= 24 && format <= 34) || (format >= 41 && format <= 59) ||
                              format == 64 || format == 65;
        EXPECT_EQ(GraphicsFormatUtility_IsCompressedTextureFormat(format), expected) << format;
    }
}

TEST_F(MaterialBindingsTest, GraphicsFormatsOfTextureFormatsAndBack)
{
    // Alpha8 has no sRGB form: asking for one gives the linear format.
    EXPECT_EQ(GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(1, true), 54);
    EXPECT_EQ(GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(1, false), 54);
    // Unlike format 1, format 4 has two distinct answers: 8 when linear is asked for and 4 when
    // sRGB is.
    EXPECT_EQ(GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(4, false), 8);
    EXPECT_EQ(GraphicsFormatUtility_GetGraphicsFormat_Native_TextureFormat(4, true), 4);
    int sRGBCount = 0;
    int withRenderFormat = 0;
    // Each binding is compared with the engine's own description table, row by row, so the script
    // side cannot drift away from it.
    for (int32_t format = 0; format < 147; ++format)
    {
        const GraphicsFormatDesc& row = GetGraphicsFormatDesc(static_cast<GraphicsFormat>(format));
        EXPECT_EQ(GraphicsFormatUtility_IsSRGBFormat(format), (row.flags & kFormatFlagSRGB) != 0) << format;
        EXPECT_EQ(GraphicsFormatUtility_GetRenderTextureFormat(format), static_cast<int32_t>(row.renderTextureFormat)) << format;
        sRGBCount += GraphicsFormatUtility_IsSRGBFormat(format) ? 1 : 0;
        withRenderFormat += GraphicsFormatUtility_GetRenderTextureFormat(format) != 29 ? 1 : 0;
    }
    // Guards the loop above against passing emptily: if every row answered false, or the same
    // render format, the comparisons would tell nothing.
    EXPECT_GT(sRGBCount, 0);
    EXPECT_GT(withRenderFormat, 0);
}

namespace ve = VeltoEngine;

TEST_F(MaterialBindingsTest, ManagedConstructorsRefuseAMissingShaderOrSourceAndTextGetsTheErrorShader)
{
    // The error shader is fetched once: the loader comes first.
    s_ErrorShaderForTests = BuildShader("Hidden/InternalErrorShader", 1);
    m_BuiltinShaderServicesSeam->load = [](const char* name) -> Shader*
    { return std::string(name) == "Internal-ErrorShader.shader" ? s_ErrorShaderForTests : nullptr; };
    Ref<ve::Material> byShader = managed::New<ve::Material>();
    EXPECT_EQ(RaisedWithParameter([&] { byShader->Construct(nullptr); }), "System.ArgumentNullException: Value cannot be null. (shader)");
    Material* doomed = Material::CreateMaterial(BuildShader("Live", 1), 0);
    // The wrapper is obtained while the material is alive and outlives it, which gives a typed
    // managed object whose native side is gone.
    Ref<ve::Material> dead = managed::As<ve::Material>(GetOrCreateScriptingWrapper(doomed).Get());
    Object::DeleteInstance(doomed);
    Ref<ve::Material> bySource = managed::New<ve::Material>();
    EXPECT_EQ(RaisedWithParameter([&] { bySource->ConstructCopy(dead.Get()); }),
              "System.ArgumentNullException: Value cannot be null. (source)");

    apitest::LoggedMessages logged;
    Ref<ve::Material> fromText = managed::New<ve::Material>();
    // The text plays no part in the result. Any contents lead to the same message and the error
    // shader.
    fromText->ConstructFromContents(Name("Shader \"X\" {}").Get());
    // Records the native material for teardown; the result is not used.
    MaterialOf(fromText.Get());
    EXPECT_EQ(logged.messages, std::vector<std::string>{"Trying to create a material from string - this is no longer supported."});
    EXPECT_EQ(GetCachedNativePointer(fromText->get_shader().Get()), s_ErrorShaderForTests);
}

TEST_F(MaterialBindingsTest, NamedSettersStoreEqualValues)
{
    Shader* shader = BuildPropertyShader("Props");
    // Both colour spaces are tried because colours may be converted on their way in and out, and
    // the setters must agree in either.
    for (ColorSpace space : {kGammaColorSpace, kLinearColorSpace})
    {
        SetActiveColorSpace(space);
        // New materials are made in each round, so no value stored under one colour space is read
        // under the other.
        Ref<ve::Material> byInt = NewManagedMaterial(shader);
        Ref<ve::Material> byFloat = NewManagedMaterial(shader);
        byInt->SetInt(Name("_Glossiness").Get(), 3);
        byFloat->SetFloat(Name("_Glossiness").Get(), 3.0f);
        EXPECT_EQ(byInt->GetFloat(Name("_Glossiness").Get()), 3.0f);
        EXPECT_EQ(byFloat->GetFloat(Name("_Glossiness").Get()), 3.0f);

        Ref<ve::Material> byVector = NewManagedMaterial(shader);
        Ref<ve::Material> byColor = NewManagedMaterial(shader);
        byVector->SetVector(Name("_Color").Get(), ve::Vector4(0.25f, 0.5f, 0.75f, 1.0f));
        byColor->SetColor(Name("_Color").Get(), ve::Color(0.25f, 0.5f, 0.75f, 1.0f));
        // The two reads take different routes, by name and through the colour property, so their
        // agreement also shows that the property stands for "_Color". The three channels differ,
        // which would expose swapped ones.
        const ve::Color a = byVector->GetColor(Name("_Color").Get());
        const ve::Color b = byColor->get_color();
        EXPECT_EQ(a.r, b.r) << space;
        EXPECT_EQ(a.g, b.g) << space;
        EXPECT_EQ(a.b, b.b) << space;
        EXPECT_EQ(a.a, b.a) << space;
        const ColorRGBAf stored = static_cast<Material*>(GetCachedNativePointer(byVector.Get()))->GetColor(FastPropertyName("_Color"));
        // Holds in linear space too. If the read gave back a value still in linear form, 0.5 would
        // show up as about 0.214.
        EXPECT_EQ(stored.g, 0.5f) << "read back as set";
    }
    SetActiveColorSpace(kGammaColorSpace);
}

TEST_F(MaterialBindingsTest, MissingPropertiesAnswerDefaultsWithTheirTextsOnlyWithAUsableShader)
{
    Ref<ve::Material> material = NewManagedMaterial(BuildPropertyShader("Props"));
    {
        apitest::LoggedMessages logged;
        EXPECT_EQ(material->GetFloat(Name("_Nope").Get()), 0.0f);
        const ve::Color color = material->GetColor(Name("_Nope").Get());
        EXPECT_EQ(color.r + color.g + color.b + color.a, 0.0f);
        EXPECT_EQ(material->GetTexture(Name("_Nope").Get()).Get(), nullptr);
        // Asking whether a property exists is not an error, so of the four lookups of "_Nope" only
        // the three getters appear in the log.
        EXPECT_FALSE(material->HasProperty(Name("_Nope").Get()));
        EXPECT_TRUE(material->HasProperty(Name("_Color").Get()));
        EXPECT_EQ(logged.messages, (std::vector<std::string>{"Material doesn't have a float or range property '_Nope'",
                                                             "Material doesn't have a color property '_Nope'",
                                                             "Material doesn't have a texture property '_Nope'"}));
    }
    // A material without a shader cannot know which properties are missing, so the same getters
    // answer the same defaults but stay silent.
    Material* bare = Material::CreateMaterial(nullptr, 0);
    m_Created.push_back(bare->GetInstanceID());
    Ref<ve::Material> shaderless = managed::As<ve::Material>(GetOrCreateScriptingWrapper(bare).Get());
    apitest::LoggedMessages logged;
    EXPECT_EQ(shaderless->GetFloat(Name("_Nope").Get()), 0.0f);
    EXPECT_EQ(shaderless->GetTexture(Name("_Nope").Get()).Get(), nullptr);
    EXPECT_TRUE(logged.messages.empty());
}

TEST_F(MaterialBindingsTest, ScaleAndOffsetKeepEachOther)
{
    Ref<ve::Material> material = NewManagedMaterial(BuildPropertyShader("Props"));
    Material* native = static_cast<Material*>(GetCachedNativePointer(material.Get()));
    // Scale and offset share one four-component value, scale in the first two and offset in the
    // last two. Each setter must write its own half and keep the other.
    material->SetTextureScale(Name("_MainTex").Get(), ve::Vector2(2.0f, 3.0f));
    material->SetTextureOffset(Name("_MainTex").Get(), ve::Vector2(0.25f, 0.5f));
    Vector4f st = native->GetTextureScaleAndOffset(FastPropertyName("_MainTex"));
    EXPECT_EQ(st, Vector4f(2.0f, 3.0f, 0.25f, 0.5f));
    material->set_mainTextureScale(ve::Vector2(4.0f, 5.0f));
    st = native->GetTextureScaleAndOffset(FastPropertyName("_MainTex"));
    // Only the first half changes, from (2, 3) to (4, 5); the offset (0.25, 0.5) set earlier
    // survives.
    EXPECT_EQ(st, Vector4f(4.0f, 5.0f, 0.25f, 0.5f)) << "the main texture is _MainTex";

    apitest::LoggedMessages logged;
    // Setters report a missing texture property with the same text as the getter.
    material->SetTextureOffset(Name("_Nope").Get(), ve::Vector2(1.0f, 1.0f));
    EXPECT_EQ(logged.messages, std::vector<std::string>{"Material doesn't have a texture property '_Nope'"});
}

TEST_F(MaterialBindingsTest, ManagedShaderLookupPassesAndKernels)
{
    Shader* diffuse = BuildShader("Legacy Shaders/Diffuse", 2);
    List(diffuse, "Legacy Shaders/Diffuse");
    // Looks up the short legacy name again, this time through the managed class, whose result must
    // be a typed wrapper of the same native shader.
    Ref<ve::Shader> found = ve::Shader::Find(Name("Diffuse").Get());
    ASSERT_NE(found.Get(), nullptr);
    EXPECT_EQ(GetCachedNativePointer(found.Get()), diffuse);
    EXPECT_EQ(ve::Shader::Find(Name("Unknown").Get()).Get(), nullptr);
    EXPECT_EQ(ve::Shader::PropertyToID(nullptr), -1);
    EXPECT_EQ(ve::Shader::PropertyToID(Name("_Color").Get()), ve::Shader::PropertyToID(Name("_Color").Get()));

    Ref<ve::Material> material = managed::New<ve::Material>();
    material->Construct(found.Get());
    Material* native = MaterialOf(material.Get());
    native->SetName("Two");
    // The shader was built with two passes, so 1 is its last valid index and 2 below is the first
    // one refused.
    EXPECT_TRUE(material->SetPass(1));
    EXPECT_EQ(GetScriptingSetPassRecord().shaderInstanceID, diffuse->GetInstanceID());
    apitest::LoggedMessages logged;
    EXPECT_FALSE(material->SetPass(2));
    EXPECT_EQ(logged.messages,
              std::vector<std::string>{"Trying to access pass 2, but material 'Two' subshader (0) has only 2 valid passes."});

    Ref<ve::ComputeShader> compute = managed::New<ve::ComputeShader>();
    // No managed constructor creates a native compute shader here, so the wrapper is bound by hand
    // to one built in memory.
    BindScriptingWrapper(compute.Get(), BuildComputeShader("Compute", {"CSMain"}));
    EXPECT_EQ(compute->FindKernel(Name("CSMain").Get()), 0);
    EXPECT_EQ(CallAndCatch([&] { compute->FindKernel(Name("Other").Get()); }), "System.ArgumentException: Kernel 'Other' not found.");
}
} // namespace
