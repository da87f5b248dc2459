/*
 * Builds shaders from serialized forms made in the tests and checks the runtime result: which
 * subshaders and passes survive, what fallbacks and used passes bring in, and which queue, active
 * subshader and default values come out. A shader that another refers to has to be built first and
 * handed to BuildShader in its list of dependencies. Passes taken from another shader are shared
 * by reference count, not copied. Messages appear while building, so a capture has to be in place
 * before BuildShader runs.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

namespace
{
using RuntimeShaderBuildTest = RuntimeShaderTest;

// Dereferences the parsed shader unchecked, so it may be used only on a shader whose build
// produced one.
Prismal::IntShader& Runtime(Shader* shader)
{
    return *shader->GetParsedShader();
}

TEST_F(RuntimeShaderBuildTest, FallbackToItsOwnNameIsIgnoredSilently)
{
    ShaderLogCapture capture;
    Shader* shader = BuildShader(MakeParsedShader("Self", {MakeSubShader({MakePass("P", nullptr)})}, "Self"));
    ASSERT_TRUE(shader->IsSupported());
    // The name is cleared, so the shader does not end up with its own subshaders a second time.
    EXPECT_TRUE(Runtime(shader).GetFallbackName().empty());
    EXPECT_EQ(Runtime(shader).GetSubShaderCount(), 1);
    EXPECT_EQ(capture.Console(), "");
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(RuntimeShaderBuildTest, FallbackThatEndedOnTheDefaultGivesTheErrorShadersSubShaders)
{
    ShaderLogCapture capture;
    // Static so that the lambda below can return it without capturing anything.
    static Shader* s_Error = nullptr;
    s_Error = BuildShader(MakeParsedShader("Hidden/Error", {MakeSubShader({MakePass("ErrorPass", nullptr)})}));
    // Replaces the loader of built-in shaders until the end of this test's scope.
    Seam<BuiltinShaderServices>::ScopedOverride builtinShaderServicesSeam;
    builtinShaderServicesSeam->load = [](const char*) { return s_Error; };
    ASSERT_NE(Shader::GetErrorShader(), nullptr);

    SerializedShader emptyForm = MakeParsedShader("Empty", {});
    // A form without subshaders would log an error of its own; this flag keeps that out of the
    // test.
    emptyForm.m_DisableNoSubshadersMessage = true;
    Shader* empty = BuildShader(emptyForm);
    ASSERT_FALSE(empty->IsSupported());

    Shader* shader = BuildShader(MakeParsedShader("Main", {MakeSubShader({MakePass("Own", nullptr)})}, "Empty"), {empty});
    Prismal::IntShader& runtime = Runtime(shader);
    // One subshader of its own and one from the error shader, since "Empty" has none to give.
    ASSERT_EQ(runtime.GetSubShaderCount(), 2);
    EXPECT_FALSE(runtime.GetSubShader(0).IsFallbackCopy());
    EXPECT_TRUE(runtime.GetSubShader(1).IsFallbackCopy());
    // The subshader is a copy but the pass in it is the very same object, which is why its count
    // rises to 2.
    EXPECT_EQ(&runtime.GetSubShader(1).GetPass(0), &Runtime(s_Error).GetSubShader(0).GetPass(0));
    EXPECT_EQ(runtime.GetSubShader(1).GetPass(0).GetRefCount(), 2);
    EXPECT_EQ(runtime.GetSubShader(1).GetQueue(), -1);
}

TEST_F(RuntimeShaderBuildTest, FallbackAndDependencyNotFoundAreSaidOnTheConsole)
{
    ShaderLogCapture capture;
    SerializedShader parsed = MakeParsedShader("Lonely", {MakeSubShader({MakePass("P", nullptr)})}, "Missing");
    parsed.m_Dependencies.push_back({"BaseMap", "Also/Missing"});
    BuildShader(parsed);
    // Both names are reported in one build: the missing fallback does not stop the dependencies
    // from being looked up.
    EXPECT_NE(capture.Console().find("Shader 'Lonely': fallback shader 'Missing' not found\n"), std::string::npos);
    EXPECT_NE(capture.Console().find("Shader 'Lonely': dependency 'BaseMap' shader 'Also/Missing' not found\n"), std::string::npos);
}

TEST_F(RuntimeShaderBuildTest, UsePassesMatchUpperCasedNamesInTheFirstSubShader)
{
    ShaderLogCapture capture;
    // Two passes of the first subshader differ only in case, and the second subshader has a match
    // that must not be taken.
    Shader* other = BuildShader(MakeParsedShader(
        "Other", {MakeSubShader({MakePass("Forward", nullptr), MakePass("Shadow", nullptr), MakePass("forward", nullptr)}),
                  MakeSubShader({MakePass("FORWARD", nullptr)})}));
    Shader* shader = BuildShader(MakeParsedShader("User", {MakeSubShader({MakeUsePass("Other/FORWARD")}),
                                                           MakeSubShader({MakeUsePass("Other/Nothing"), MakePass("Own", nullptr)}),
                                                           MakeSubShader({MakeUsePass("NoSlash")})}),
                                 {other});
    Prismal::IntShader& runtime = Runtime(shader);
    // A used pass that cannot be found, or a name without a slash, drops its whole subshader, even
    // where that has a working pass such as "Own".
    ASSERT_EQ(runtime.GetSubShaderCount(), 1);
    // One used pass can bring in several: both matches come over, in their order and with their
    // own spelling.
    EXPECT_EQ(PassNames(runtime.GetSubShader(0)), (std::vector<std::string>{"Forward", "forward"}));
    EXPECT_EQ(&runtime.GetSubShader(0).GetPass(0), &Runtime(other).GetSubShader(0).GetPass(0));
}

TEST_F(RuntimeShaderBuildTest, SubShaderLeftWithOnlyAGrabPassIsUnsupported)
{
    ShaderLogCapture capture;
    SerializedShader parsed =
        MakeParsedShader("Grabby", {MakeSubShader({MakeGrabPass("G")}), MakeSubShader({MakeGrabPass("G2"), MakePass("P", nullptr)})});
    Shader* shader = BuildShader(parsed);
    // A grab pass draws nothing by itself, so "G" alone is dropped, while "G2" stays because "P"
    // follows it.
    ASSERT_EQ(Runtime(shader).GetSubShaderCount(), 1);
    EXPECT_EQ(PassNames(Runtime(shader).GetSubShader(0)), (std::vector<std::string>{"G2", "P"}));
    EXPECT_NE(capture.Console().find("WARNING: Shader Unsupported: 'Grabby' - All passes removed\n"), std::string::npos);
}

TEST_F(RuntimeShaderBuildTest, UnsupportedForwardBaseRemovesTheForwardAddPasses)
{
    ShaderLogCapture capture;
    // The third argument of MakePass says whether the pass has a vertex shader and the fourth
    // whether it has a fragment shader. "Base" lacks the former.
    SerializedShader parsed = MakeParsedShader(
        "Lit", {MakeSubShader({MakePass("Base", "FORWARDBASE", false), MakePass("Add", "FORWARDADD"), MakePass("Caster", "SHADOWCASTER"),
                               MakePass("Add2", "ForwardAdd"), MakePass("Meta", "META")})});
    Shader* shader = BuildShader(parsed);
    ASSERT_EQ(Runtime(shader).GetSubShaderCount(), 1);
    const Prismal::SubShader& subShader = Runtime(shader).GetSubShader(0);
    // "Add2" goes too, so the light mode is compared without regard to case. The subshader itself
    // stays because the failing pass has a light mode.
    EXPECT_EQ(PassNames(subShader), (std::vector<std::string>{"Caster", "Meta"}));
    // The index counts the passes that are left: "Caster" was third and is now first.
    EXPECT_EQ(subShader.GetShadowCasterPassIndex(), 0);
    EXPECT_NE(capture.Console().find("WARNING: Shader Unsupported: 'Lit' - Pass 'Base' has no vertex shader\n"), std::string::npos);
}

TEST_F(RuntimeShaderBuildTest, UnsupportedPassWithoutLightModeDropsTheSubShader)
{
    ShaderLogCapture capture;
    SerializedShader parsed = MakeParsedShader("Plain", {MakeSubShader({MakePass("Fine", "FORWARDBASE"), MakePass("NoFragment", nullptr, true, false)}),
                                                         MakeSubShader({MakePass("Second", nullptr)})});
    Shader* shader = BuildShader(parsed);
    ASSERT_EQ(Runtime(shader).GetSubShaderCount(), 1);
    // "Fine" is lost with its subshader, because the pass that failed beside it has no light mode.
    EXPECT_EQ(PassNames(Runtime(shader).GetSubShader(0)), (std::vector<std::string>{"Second"}));
    EXPECT_NE(capture.Console().find("Unsupported: 'Plain' - Pass 'NoFragment' has no fragment shader\n"), std::string::npos);
}

TEST_F(RuntimeShaderBuildTest, NothingLeftIsSaidUnlessTheFormAsksForSilence)
{
    for (const bool silent : {false, true})
    {
        // A new capture for each round, so the message of the loud shader cannot be found in the
        // silent one.
        ShaderLogCapture capture;
        SerializedShader parsed = MakeParsedShader(silent ? "Quiet" : "Loud", {MakeSubShader({MakePass("P", nullptr, false)})});
        parsed.m_DisableNoSubshadersMessage = silent;
        Shader* shader = BuildShader(parsed);
        EXPECT_FALSE(shader->IsSupported());
        // The comparison covers both rounds: the message has to be there when silent is false and
        // absent when it is true.
        EXPECT_EQ(capture.Console().find("ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)") !=
                      std::string::npos,
                  !silent);
    }
}

TEST_F(RuntimeShaderBuildTest, RenderQueueNames)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int32_t queue;
    };
    // A name gives a base value and an optional signed offset is added, as in 3000 + 1 = 3001.
    // Text after the digits is ignored, but a sign without digits fails. An offset outside 32 bits
    // fails, and so does a sum outside them: 4000 + 2147483647 is too large, while 1000 -
    // 2147483648 still fits.
    const Case cases[] = {
        {"Transparent+1", true, 3001}, {"Geometry-1", true, 1999}, {"Geometry", true, 2000}, {"geometry", true, 2000},
        {"Geometryx", false, 0},       {"Overlay+12abc", true, 4012}, {"Background+", false, 0}, {"AlphaTest", true, 2450},
        {"Nothing", false, 0},         {"Geometry+4294967296", false, 0}, {"Overlay+2147483647", false, 0},
        {"Background-2147483648", true, 1000 - 2147483647 - 1}, {"Background-2147483649", false, 0},
    };
    for (const Case& c : cases)
    {
        int32_t queue = 0;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.parsed) << c.text;
        // After a failure only the return value counts; nothing is expected of the queue.
        if (c.parsed)
        {
            EXPECT_EQ(queue, c.queue) << c.text;
        }
    }
}

TEST_F(RuntimeShaderBuildTest, UndefinedQueueIsAnErrorWithTheShadersId)
{
    ShaderLogCapture capture;
    SerializedSubShader subShader = MakeSubShader({MakePass("P", nullptr)});
    subShader.m_Tags.tags[GetShaderTagID("QUEUE")] = GetShaderTagID("Geometryx");
    Shader* shader = BuildShader(MakeParsedShader("Queued", {subShader}));
    // The shader falls back to 2000, the value of "Geometry", while the subshader keeps -1 for
    // having no valid queue.
    EXPECT_EQ(Runtime(shader).GetRenderQueue(), 2000);
    EXPECT_EQ(Runtime(shader).GetSubShader(0).GetQueue(), -1);
    bool found = false;
    // Text, instance ID and type have to match in the same entry, not spread over several.
    for (const LogCapture::Entry& entry : capture.Records())
        found = found || (entry.message == "Shader Queued uses undefined Queue: 'Geometryx'" && entry.instanceID == shader->GetInstanceID() &&
                          entry.type == kLogTypeError);
    EXPECT_TRUE(found);
}

TEST_F(RuntimeShaderBuildTest, QueueOfTheActiveSubShader)
{
    SerializedSubShader subShader = MakeSubShader({MakePass("P", nullptr)});
    subShader.m_Tags.tags[GetShaderTagID("QUEUE")] = GetShaderTagID("Transparent+1");
    Shader* shader = BuildShader(MakeParsedShader("Queued", {subShader}));
    // 3000 for "Transparent" plus 1. The shader takes the queue of its active subshader, here the
    // only one.
    EXPECT_EQ(Runtime(shader).GetRenderQueue(), 3001);
    EXPECT_EQ(Runtime(shader).GetSubShaderRenderQueue(0), 3001);
}

TEST_F(RuntimeShaderBuildTest, LodAndRenderPipelineChooseTheActiveSubShader)
{
    // INT_MAX keeps the level of detail from excluding either subshader at first. The tagged one
    // comes first, but its pipeline is not the current one, so index 1 is chosen.
    SerializedSubShader piped = MakeSubShader({MakePass("Piped", nullptr)}, INT_MAX);
    piped.m_Tags.tags[GetShaderTagID("RenderPipeline")] = GetShaderTagID("CustomPipe");
    Shader* shader = BuildShader(MakeParsedShader("Lod", {piped, MakeSubShader({MakePass("Big", nullptr)}, INT_MAX)}));
    Prismal::IntShader& runtime = Runtime(shader);
    EXPECT_EQ(runtime.GetActiveSubShaderIndex(), 1);

    SetCurrentRenderPipelineName("CustomPipe");
    // Changing the pipeline name or the maximum LOD has no effect on the choice until this is
    // called again.
    runtime.UpdateSubShaderInfo("Lod", 0);
    EXPECT_EQ(runtime.GetActiveSubShaderIndex(), 0);

    // 100 is below the INT_MAX of both subshaders, so neither is eligible.
    runtime.SetMaximumLOD(100);
    runtime.UpdateSubShaderInfo("Lod", 0);
    EXPECT_EQ(runtime.GetActiveSubShaderIndex(), 0) << "no eligible subshader falls back to index 0";
    // The group reports -1 here although the active index reads 0, so the index alone does not
    // show that a subshader was suitable.
    EXPECT_EQ(runtime.GetGroupSubShader(0), -1);
}

TEST_F(RuntimeShaderBuildTest, LightModeGroupsChooseTheirSubShaders)
{
    // Has to be set before the build, which removes DEFERRED passes when the device cannot do
    // them.
    GetGraphicsCaps().hasDeferredRenderLoop = true;
    Shader* shader = BuildShader(MakeParsedShader(
        "Groups", {MakeSubShader({MakePass("Base", "FORWARDBASE"), MakePass("Add", "FORWARDADD")}), MakeSubShader({MakePass("Def", "DEFERRED")})}));
    Prismal::IntShader& runtime = Runtime(shader);
    ASSERT_EQ(runtime.GetSubShaderCount(), 2);
    EXPECT_EQ(runtime.GetGroupSubShader(2), 0);
    // Subshader 1 carries the bit of group 4, as checked below, yet the group has no subshader
    // chosen: having the bit is not enough.
    EXPECT_EQ(runtime.GetGroupSubShader(4), -1);
    EXPECT_TRUE(runtime.GetSubShader(0).HasForwardAdd());
    EXPECT_TRUE(runtime.UsesLitPasses());
    EXPECT_EQ(runtime.GetSubShader(1).GetGroupMask(), 1u << 4);
}

TEST_F(RuntimeShaderBuildTest, DeferredPassesNeedDeferredSupport)
{
    GetGraphicsCaps().hasDeferredRenderLoop = false;
    Shader* shader = BuildShader(MakeParsedShader("NoDeferred", {MakeSubShader({MakePass("Def", "DEFERRED"), MakePass("Always", nullptr)})}));
    EXPECT_EQ(PassNames(Runtime(shader).GetSubShader(0)), (std::vector<std::string>{"Always"}));
    // 5 is bits 0 and 2, the groups of a pass without a light mode. Bit 4 is gone along with the
    // deferred pass.
    EXPECT_EQ(Runtime(shader).GetSubShader(0).GetGroupMask(), 5u);
}

TEST_F(RuntimeShaderBuildTest, LightingFlagAddsLightModeVertex)
{
    SerializedPass lit = MakePass("Lit", nullptr);
    // The pass names no light mode, so the Vertex one can only come from this flag.
    lit.m_State.lighting = true;
    Shader* shader = BuildShader(MakeParsedShader("Vertexlit", {MakeSubShader({lit})}));
    EXPECT_EQ(Runtime(shader).GetSubShader(0).GetPass(0).GetLightModeIndex(), kPassTypeVertex);
}

TEST_F(RuntimeShaderBuildTest, DefaultPropertiesByTypeAndFlags)
{
    // The conversion depends on the active colour space, so this precedes the build that fills the
    // default sheet.
    SetActiveColorSpace(kLinearColorSpace);
    SerializedShader parsed = MakeParsedShader("Props", {MakeSubShader({MakePass("P", nullptr)})});
    auto add = [&parsed](const char* name, int32_t type, uint32_t flags, float value)
    {
        SerializedProperty property;
        property.m_Name = name;
        property.m_Type = type;
        property.m_Flags = flags;
        // The same value in each component, so it does not matter which of them a float or a
        // vector reads.
        for (float& component : property.m_DefValue)
            component = value;
        parsed.m_Props.push_back(property);
    };
    // A colour is converted from gamma to linear by default, and a vector or float is not. Flag 16
    // leaves a colour as it is, and flag 32 has a vector or float converted; 0.5 becomes about
    // 0.21.
    add("_Color", kSerializedPropertyColor, 0, 0.5f);
    add("_HdrColor", kSerializedPropertyColor, 16, 0.5f);
    add("_Vector", kSerializedPropertyVector, 0, 0.5f);
    add("_ColorVector", kSerializedPropertyVector, 32, 0.5f);
    add("_Float", kSerializedPropertyFloat, 0, 0.5f);
    add("_ColorFloat", kSerializedPropertyRange, 32, 0.5f);
    add("_Tex", kSerializedPropertyTexture, 0, 0.0f);
    // Applies to "_Tex", the property just added, so this line has to follow its add directly.
    parsed.m_Props.back().m_DefTexture.m_DefaultName = "white";
    Shader* shader = BuildShader(parsed);
    const ShaderPropertySheet& defaults = *Runtime(shader).GetDefaultProperties();
    const float linear = GammaToLinearSpace(0.5f);
    // The typed Find calls return an offset into the sheet's data, which GetValueAtOffset takes as
    // it is.
    auto vectorX = [&defaults](const char* name)
    { return defaults.GetValueAtOffset<Vector4f>(defaults.FindVectorProperty(FastPropertyName(name)))->x; };
    auto floatValue = [&defaults](const char* name) { return *defaults.GetValueAtOffset<float>(defaults.FindFloatProperty(FastPropertyName(name))); };
    EXPECT_FLOAT_EQ(vectorX("_Color"), linear);
    EXPECT_FLOAT_EQ(vectorX("_HdrColor"), 0.5f);
    EXPECT_FLOAT_EQ(vectorX("_Vector"), 0.5f);
    EXPECT_FLOAT_EQ(vectorX("_ColorVector"), linear);
    EXPECT_FLOAT_EQ(floatValue("_Float"), 0.5f);
    EXPECT_FLOAT_EQ(floatValue("_ColorFloat"), linear);
    const int32_t texture = defaults.FindTextureProperty(FastPropertyName("_Tex"));
    ASSERT_GE(texture, 0);
    // The sheet stores the name of the default texture, not a texture.
    EXPECT_EQ(defaults.GetTextureRecordAtOffset(texture).defaultTextureName, FastPropertyName("white").index);
}

TEST_F(RuntimeShaderBuildTest, PassesAreSharedByReference)
{
    Shader* other = BuildShader(MakeParsedShader("Shared", {MakeSubShader({MakePass("Forward", nullptr)})}));
    // Stays valid after the user is deleted below, because the shader that owns the pass is still
    // alive.
    Prismal::Pass& pass = Runtime(other).GetSubShader(0).GetPass(0);
    {
        Shader* user = BuildShader(MakeParsedShader("SharedUser", {MakeSubShader({MakeUsePass("Shared/forward")})}), {other});
        // One reference from the shader that declared the pass and one from its user.
        EXPECT_EQ(pass.GetRefCount(), 2);
        // Taken off the fixture's list first, so that the list does not keep a pointer to a
        // deleted shader.
        created.erase(std::find(created.begin(), created.end(), user));
        Object::DeleteInstance(user);
    }
    // Deleting the user gave back its reference and left the pass to its first owner.
    EXPECT_EQ(pass.GetRefCount(), 1);
}
} // namespace
