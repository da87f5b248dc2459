/*
 * Runs Material::SetPass against a device that logs its calls and checks what reaches that log,
 * the pass context and the material's shared data. The tests build small serialized shaders in
 * memory, make materials from them and write properties. A write to a property that a pass names
 * in its render state makes IsSharedMaterialDataReady false, and the next SetPass computes the
 * state again and makes it true. The log keeps growing until it is cleared, so a count covers
 * everything since the last ClearLog.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"

namespace
{
class MaterialPassTest : public MaterialTest
{
protected:
    // One pass whose cull mode is the property "_Cull" (2 by default), beside
    // "_Color" and "_Glossiness".
    Shader* BuildCullDrivenShader()
    {
        SerializedPass pass = MakePass("P", nullptr);
        // Naming a property here is what ties the pass's state to the material's sheet. "_Color"
        // and "_Glossiness" are named by no state, so writes to them serve as the opposite case.
        pass.m_State.culling.name = FastPropertyName("_Cull");
        SerializedShader parsed = MakeParsedShader("Test/Culled", {MakeSubShader({pass})});
        parsed.m_Props.push_back(MakeShaderProperty("_Cull", kSerializedPropertyFloat, 2.0f));
        parsed.m_Props.push_back(MakeShaderProperty("_Color", kSerializedPropertyColor, 1, 1, 1, 1));
        parsed.m_Props.push_back(MakeShaderProperty("_Glossiness", kSerializedPropertyFloat, 0.5f));
        return BuildShader(parsed);
    }
    // Walks the whole log, so the result is a running total since the last ClearLog and not the
    // number of calls made by the latest SetPass.
    size_t CountCalls(GfxOperation operation) const
    {
        size_t count = 0;
        for (const GfxRecordedCall& call : device.GetLog())
            count += call.GetOperation() == operation ? 1 : 0;
        return count;
    }
};

TEST_F(MaterialPassTest, PassOrSubShaderOutsideTheShaderDrawsNothing)
{
    Material* material = NewMaterial(BuildPropertyShader());
    material->SetName("Checked");
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    const int32_t passCount = material->GetPassCount();
    ASSERT_EQ(passCount, 1);
    struct Case
    {
        int32_t pass;
        int32_t subShader;
    };
    // With one pass and one subshader the cases are pass -1, pass 1, subshader 1 and subshader -1.
    // The other index is valid in each case, so a single bad index has to be enough to refuse the
    // draw.
    for (const Case& c : {Case{-1, 0}, Case{passCount, 0}, Case{0, 1}, Case{0, -1}})
    {
        device.ClearLog();
        // Made anew for each case, so that the count of one and Records()[0] below belong to this
        // case alone.
        LogCapture log;
        EXPECT_EQ(material->SetPass(c.pass, context, c.subShader), 0xFFFFFFFFu);
        EXPECT_TRUE(device.GetLog().empty()) << device.GetLogText().c_str();
        const std::string expected = "Material 'Checked': pass " + std::to_string(c.pass) + " of subshader " + std::to_string(c.subShader) +
                                     " does not exist; nothing is drawn";
        // Fatal on purpose: the next two lines index the first record, which must exist.
        ASSERT_EQ(log.Count(kLogTypeError), 1u);
        EXPECT_EQ(log.Records()[0].message, expected);
        EXPECT_EQ(log.Records()[0].instanceID, material->GetInstanceID());
    }
    device.ClearLog();
    // The valid pair does leave calls in the log, which shows that the empty logs above come from
    // the refusal and not from a log that records nothing.
    material->SetPass(0, context, 0);
    EXPECT_FALSE(device.GetLog().empty());
}

TEST_F(MaterialPassTest, SetPassAddsTheMaterialsKeywordsForTheCallOnly)
{
    Material* material = NewMaterial(BuildPropertyShader());
    material->EnableKeyword("_MATERIAL_ONLY");
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    context.keywords.Enable(ShaderKeyword::Find("_CONTEXT"));
    const ShaderKeywordSet before = context.keywords;
    material->SetPass(0, context, 0);
    // Equality covers both directions: "_MATERIAL_ONLY" has to be gone again, and "_CONTEXT",
    // which the caller enabled, has to be still there.
    EXPECT_EQ(context.keywords, before);
    EXPECT_TRUE(material->IsSharedMaterialDataReady());
}

TEST_F(MaterialPassTest, StateIsRecomputedOnlyAfterAStateDrivingPropertyChanged)
{
    Material* material = NewMaterial(BuildCullDrivenShader());
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    const uint32_t builtHash = material->PeekSharedMaterialData()->stateHash;
    // The state is hashed before the first SetPass, so the comparisons below are made against a
    // built state and not against zero.
    EXPECT_NE(builtHash, 0u);
    material->SetPass(0, context, 0);
    // Drops whatever the first SetPass created, so that the counts below start from zero.
    device.ClearLog();

    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    material->SetFloat(FastPropertyName("_Glossiness"), 0.1f);
    EXPECT_TRUE(material->IsSharedMaterialDataReady());
    material->SetPass(0, context, 0);
    EXPECT_EQ(CountCalls(kGfxOpCreateRasterState), 0u);
    EXPECT_EQ(material->PeekSharedMaterialData()->stateHash, builtHash);

    material->SetFloat(FastPropertyName("_Cull"), 1.0f);
    EXPECT_FALSE(material->IsSharedMaterialDataReady());
    material->SetPass(0, context, 0);
    // The log was not cleared since before the colour and glossiness writes, so this one raster
    // state is the total for both SetPass calls.
    EXPECT_EQ(CountCalls(kGfxOpCreateRasterState), 1u);
    EXPECT_NE(material->PeekSharedMaterialData()->stateHash, builtHash);
    EXPECT_TRUE(material->IsSharedMaterialDataReady());

    // The same value again: the key exists, nothing new is made.
    device.ClearLog();
    material->SetFloat(FastPropertyName("_Cull"), 1.0f);
    material->SetPass(0, context, 0);
    EXPECT_EQ(CountCalls(kGfxOpCreateRasterState), 0u);
}

// Every write of a state-driving property marks the state, the second of
// the same name as well as the first.
TEST_F(MaterialPassTest, EachWriteOfAStateDrivingPropertyMarksTheStateDirtyAgain)
{
    Material* material = NewMaterial(BuildCullDrivenShader());
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    const FastPropertyName cull("_Cull");
    // The default is 2, so the values go 2, 1, 0, 2: each write is a real change, and the last one
    // returns to a value whose state has been seen before.
    for (float value : {1.0f, 0.0f, 2.0f})
    {
        material->SetFloat(cull, value);
        EXPECT_FALSE(material->IsSharedMaterialDataReady()) << value;
        // Clears the mark before the next round. Without it the next write would find the state
        // already dirty and its check would prove nothing.
        material->SetPass(0, context, 0);
        ASSERT_TRUE(material->IsSharedMaterialDataReady()) << value;
        EXPECT_EQ(material->GetFloat(cull), value);
    }
    // Held while written: the copy is marked, the held data is not.
    SharedMaterialData* held = material->AcquireSharedMaterialDataBuilt();
    material->SetFloat(cull, 1.0f);
    EXPECT_FALSE(material->IsSharedMaterialDataReady());
    EXPECT_FALSE(held->HasFlag(SharedMaterialData::kStateDirty));
    // Gives back the reference that AcquireSharedMaterialDataBuilt took. Until here it keeps the
    // old data alive, although the material has moved on to its copy.
    held->Release();
}

TEST_F(MaterialPassTest, StateDrivingPropertyOfAnotherPassThanTheShadowCasterMarksTheStateDirty)
{
    SerializedPass lit = MakePass("Lit", nullptr);
    lit.m_State.culling.name = FastPropertyName("_Cull");
    // The shadow caster comes first and names no property in its state, while "Lit" does. A write
    // that consulted only the shadow caster would leave the state unmarked.
    SerializedShader parsed = MakeParsedShader("Test/WithShadows", {MakeSubShader({MakePass("Shadows", "SHADOWCASTER"), lit})});
    parsed.m_Props.push_back(MakeShaderProperty("_Cull", kSerializedPropertyFloat, 2.0f));
    Material* material = NewMaterial(BuildShader(parsed));
    int32_t shadowIndex = -1;
    ASSERT_NE(Shader::FindShadowCasterPass(material->GetShader()->GetParsedShader(), shadowIndex), nullptr);
    EXPECT_TRUE(material->IsSharedMaterialDataReady());
    material->SetFloat(FastPropertyName("_Cull"), 0.0f);
    EXPECT_FALSE(material->IsSharedMaterialDataReady());
}

// Property changes remember the shadow-caster pass they found: another
// runtime shader, or the same one after a support check dropped that pass,
// must be searched again (the dropped pass is freed).
TEST_F(MaterialPassTest, PropertyChangesSeeTheShadowCasterPassOfTheShaderAsItIsNow)
{
    SerializedPass culledShadows = MakePass("Shadows", "SHADOWCASTER");
    culledShadows.m_State.culling.name = FastPropertyName("_Cull");
    SerializedShader culledParsed = MakeParsedShader("Test/CulledShadows", {MakeSubShader({culledShadows, MakePass("Lit", nullptr)})});
    culledParsed.m_Props.push_back(MakeShaderProperty("_Cull", kSerializedPropertyFloat, 2.0f));
    Shader* culled = BuildShader(culledParsed);
    SerializedShader plainParsed =
        MakeParsedShader("Test/PlainShadows", {MakeSubShader({MakePass("Shadows", "SHADOWCASTER"), MakePass("Lit", nullptr)})});
    plainParsed.m_Props.push_back(MakeShaderProperty("_Cull", kSerializedPropertyFloat, 2.0f));
    Material* culledMaterial = NewMaterial(culled);
    Material* plainMaterial = NewMaterial(BuildShader(plainParsed));
    const FastPropertyName cull("_Cull");

    culledMaterial->SetFloat(cull, 0.0f);
    EXPECT_FALSE(culledMaterial->IsSharedMaterialDataReady());
    // This write directly follows one to the other material. If the pass found for that shader
    // were used again here, "_Cull" would seem to drive this state too and the material would be
    // marked.
    plainMaterial->SetFloat(cull, 0.0f);
    EXPECT_TRUE(plainMaterial->IsSharedMaterialDataReady()) << "no pass of that shader reads the property";

    // Leaves the state ready again, with this runtime shader's shadow caster as the latest one
    // looked up, just before that pass is dropped.
    culledMaterial->SetFloat(cull, 1.0f);
    culledMaterial->SetPass(0, *GetGlobalShaderPassContext(), 0);
    ASSERT_TRUE(culledMaterial->IsSharedMaterialDataReady());
    Prismal::IntShader* runtime = culled->GetParsedShader();
    int32_t shadowIndex = -1;
    ASSERT_NE(Shader::FindShadowCasterPass(runtime, shadowIndex), nullptr);
    // The order matters: the state is made invalid, the shader is queued, and
    // ProcessPendingUnsupported then runs the check that drops the pass.
    runtime->GetSubShader(0).GetPass(shadowIndex).GetState().SetInvalid();
    Shader::QueueRecheckSupport(culled);
    Shader::ProcessPendingUnsupported();
    // The runtime shader keeps its address although it lost a pass, so comparing shader pointers
    // alone cannot tell that a remembered pass is out of date.
    ASSERT_EQ(culled->GetParsedShader(), runtime);
    ASSERT_EQ(Shader::FindShadowCasterPass(runtime, shadowIndex), nullptr);
    culledMaterial->SetFloat(cull, 2.0f);
    EXPECT_FALSE(culledMaterial->IsSharedMaterialDataReady()) << "the shader's own state names still hold the property";
}
// Shader services that can answer another shader's pass as every subshader's
// shadow caster.
class SwitchableShaderServices : public ShaderAssetServices
{
public:
    // While shadowCaster is null the normal search runs. Once it is set, that pass is the answer
    // for whatever shader and subshader is asked about, with index 0.
    Prismal::Pass* FindShadowCasterPassInSubShader(Prismal::IntShader& runtimeShader, int32_t subShader, int32_t& passIndex) override
    {
        if (shadowCaster == nullptr)
            return ShaderAssetServices::FindShadowCasterPassInSubShader(runtimeShader, subShader, passIndex);
        passIndex = 0;
        return shadowCaster;
    }

    // Borrowed from the shader that owns the pass, which has to stay alive as long as this is set.
    Prismal::Pass* shadowCaster = nullptr;
};

// A write repeated at the places the last one found marks the state exactly
// where the full write would: after each change below the written property
// drives the state where it did not, or the other way, while the sheet still
// holds it at the same place.
TEST_F(MaterialPassTest, ARepeatedWriteMarksTheStateAsTheFullWriteWouldAfterWhatTheLastOneFoundChanged)
{
    SwitchableShaderServices services;
    // Declared after the services it installs, so it is undone before they are destroyed.
    Seam<ShaderAssetServices>::ScopedOverride servicesSeam(&services);
    const FastPropertyName cull("_Cull");
    const FastPropertyName glossiness("_Glossiness");
    // A shader whose pass culls by "_Glossiness", with the cull-driven
    // shader's properties in the same order.
    const auto buildGlossCulled = [this](const char* name, const char* lightMode)
    {
        SerializedPass pass = MakePass("P", lightMode);
        pass.m_State.culling.name = FastPropertyName("_Glossiness");
        SerializedShader parsed = MakeParsedShader(name, {MakeSubShader({pass})});
        parsed.m_Props.push_back(MakeShaderProperty("_Cull", kSerializedPropertyFloat, 2.0f));
        parsed.m_Props.push_back(MakeShaderProperty("_Color", kSerializedPropertyColor, 1, 1, 1, 1));
        parsed.m_Props.push_back(MakeShaderProperty("_Glossiness", kSerializedPropertyFloat, 0.5f));
        return BuildShader(parsed);
    };
    Shader* caster = buildGlossCulled("Test/GlossCaster", "SHADOWCASTER");
    Prismal::Pass* casterPass = &caster->GetParsedShader()->GetSubShader(0).GetPass(0);

    // Made, and its table built by a material of its own, before any row's
    // writes.
    Shader* culledByGloss = buildGlossCulled("Test/GlossCulled", nullptr);
    NewMaterial(culledByGloss)->SetFloat(glossiness, 0.25f);

    struct Row
    {
        const char* change;
        FastPropertyName name;
        std::function<void(Material&, Shader&)> apply;
        // Whether the property drives the state once the change is applied, and so whether the
        // write that follows must leave the data not ready.
        bool drivesAfter;
    };
    SwitchableShaderServices otherServices;
    otherServices.shadowCaster = casterPass;
    // Lives outside the row's function so that the override is still in force for the write made
    // after apply returns.
    std::unique_ptr<Seam<ShaderAssetServices>::ScopedOverride> otherSeam;
    const Row rows[] = {
        {"other shader services, which find another shader's shadow caster", glossiness,
         [&](Material&, Shader&) { otherSeam = std::make_unique<Seam<ShaderAssetServices>::ScopedOverride>(&otherServices); }, true},
        {"the shader's passes changed, and the services now find another shader's shadow caster", glossiness,
         [&](Material&, Shader& shader)
         {
             services.shadowCaster = casterPass;
             GetShaderAssetServices().UpdateSubShaderInfo(*shader.GetParsedShader(), shader);
         },
         true},
        {"a shader whose pass culls by the property", glossiness, [&](Material& material, Shader&) { material.SetShader(culledByGloss); },
         true},
        {"the shader rebuilt after its parsed form went, so with the default runtime shader (none here)", cull,
         [&](Material&, Shader& shader)
         {
             // A fatal check in here returns from this function only; the loop goes on to its own
             // checks.
             ASSERT_EQ(shader.GetParsedForm(), nullptr);
             shader.BuildFromParsedForm();
             ASSERT_EQ(shader.GetParsedShader(), nullptr);
         },
         false},
    };
    ShaderPassContext& context = *GetGlobalShaderPassContext();
    for (const Row& row : rows)
    {
        // Undoes the second row's switch. Otherwise the shaders of later rows would be built and
        // written with the foreign shadow caster still being answered.
        services.shadowCaster = nullptr;
        Shader* shader = BuildCullDrivenShader();
        Material* material = NewMaterial(shader);
        // The second write is made at the first one's places.
        material->SetFloat(row.name, 1.0f);
        material->SetFloat(row.name, 0.0f);
        material->SetPass(0, context, 0);
        ASSERT_TRUE(material->IsSharedMaterialDataReady()) << row.change;
        row.apply(*material, *shader);
        // The change by itself must not mark the state, so a mark seen below can only come from
        // the write.
        ASSERT_TRUE(material->IsSharedMaterialDataReady()) << row.change;

        material->SetFloat(row.name, 3.0f);
        // The three "_Glossiness" rows expect the state marked, since a pass now culls by it. The
        // "_Cull" row expects it unmarked, since no runtime shader is left to read it.
        EXPECT_EQ(material->IsSharedMaterialDataReady(), !row.drivesAfter) << "after " << row.change;
        EXPECT_EQ(material->GetFloat(row.name), 3.0f) << "after " << row.change;
        // Puts the first row's override back before the next row builds its shader; for the other
        // rows there is nothing to reset.
        otherSeam.reset();
    }
}
} // namespace
