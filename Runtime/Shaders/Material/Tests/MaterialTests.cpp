/*
 * Checks that a material keeps its saved values, its built property sheet and its shader in step.
 * A build makes the sheet from the shader's defaults and the saved values, with the saved ones
 * winning; a setter then writes the sheet and updates a saved entry that exists. The sheet lives
 * in reference-counted shared data, and a write while someone else holds that data goes into a
 * copy. Tests that write one name twice before a change cover the quicker path through the places
 * kept from the last write, which has to notice when those places have moved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/ShaderPlayerServices.h"
#include "Runtime/Shaders/Material/Tests/MaterialTestSupport.h"

namespace
{
using MaterialPropertiesTest = MaterialTest;

// The material is made by hand instead of with NewMaterial, so that a value can be saved before
// any shader is set. SetShader then builds, and the build adds only the saved entries that are
// missing: "_Color" comes from the shader, while "_Glossiness" keeps its 0.75 against the declared
// 0.5.
TEST_F(MaterialPropertiesTest, BuildingSavesEveryDeclaredPropertyKeepingSavedValues)
{
    Shader* shader = BuildPropertyShader();
    Material* material = CreateObjectFromCode<Material>();
    created.push_back(material);
    material->Reset();
    const FastPropertyName glossiness("_Glossiness");
    material->GetSavedProperties().m_Floats[glossiness] = 0.75f;
    material->SetShader(shader);

    const VeltoPropertySheet& saved = material->GetSavedProperties();
    EXPECT_EQ(saved.m_Floats.at(glossiness), 0.75f);
    EXPECT_EQ(saved.m_Colors.at(FastPropertyName("_Color")), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    ASSERT_EQ(saved.m_TexEnvs.count(FastPropertyName("_MainTex")), 1u);
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale, Vector2f(1, 1));
    // Companion vectors of the texture are not saved as colours.
    EXPECT_EQ(saved.m_Colors.size(), 1u);
    // The value also has to reach the built side, where the shader's 0.5 would otherwise stand.
    EXPECT_EQ(material->GetFloat(glossiness), 0.75f);

    // The reference taken above is to the material's own saved sheet, so it shows the setter's
    // effect without being fetched again.
    material->SetFloat(glossiness, 0.25f);
    EXPECT_EQ(saved.m_Floats.at(glossiness), 0.25f);
    EXPECT_EQ(material->GetFloat(glossiness), 0.25f);
}

// Clearing the shader state drops what was built from the shader but not the saved values. The
// material can still answer afterwards, and does so with the saved 0.25 and not the declared 0.5.
TEST_F(MaterialPropertiesTest, ShutDownClearsBuiltPropertiesButKeepsSavedOnes)
{
    // The override is in scope before the services are installed, so that they last no longer than
    // this test.
    Seam<IPlayerShaderServices>::ScopedOverride playerShaderServicesSeam;
    Shader* shader = BuildPropertyShader();
    Material* material = NewMaterial(shader);
    const FastPropertyName glossiness("_Glossiness");
    material->SetFloat(glossiness, 0.25f);
    ASSERT_TRUE(material->IsBuilt());

    InstallPlayerShaderServices();
    GetPlayerShaderServices().ClearMaterialShaderState(*material);
    // Anything else handed over is left as it is.
    GetPlayerShaderServices().ClearMaterialShaderState(*shader);
    playerShaderServicesSeam.Install(nullptr);

    EXPECT_FALSE(material->IsBuilt());
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(glossiness), 0.25f);
    EXPECT_EQ(material->GetFloat(glossiness), 0.25f);
}

// A setter puts an undeclared float into the built sheet but adds no saved entry for it.
// BuildProperties makes the sheet anew from the shader and the saved values, neither of which has
// the name, so the 3.0 is gone and the getter answers 0 with an error.
TEST_F(MaterialPropertiesTest, UndeclaredFloatIsLostAtTheNextBuild)
{
    Material* material = NewMaterial(BuildPropertyShader());
    const FastPropertyName extra("_NotDeclared");
    material->SetFloat(extra, 3.0f);
    EXPECT_EQ(material->GetFloat(extra), 3.0f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(extra), 0u);
    material->BuildProperties();
    LogCapture log;
    EXPECT_EQ(material->GetFloat(extra), 0.0f);
    EXPECT_TRUE(log.Contains("Material doesn't have a float or range property '_NotDeclared'"));
}

// A getter that finds nothing returns a zero value or null and logs one error. The error is held
// back when the material has no shader or an unsupported one, since then a missing property says
// nothing about the name asked for.
TEST_F(MaterialPropertiesTest, GettersReportMissingPropertiesUnlessTheShaderIsMissingOrUnsupported)
{
    Material* material = NewMaterial(BuildPropertyShader());
    TestTexture* texture = NewTexture();
    const FastPropertyName undeclared("_Elsewhere");
    // Unlike an undeclared float, an undeclared texture is not kept even until the next build:
    // GetTexture returns null right after this write.
    material->SetTexture(undeclared, texture);
    {
        LogCapture log;
        EXPECT_EQ(material->GetTexture(undeclared), nullptr);
        EXPECT_EQ(material->GetColor(undeclared), ColorRGBAf(0, 0, 0, 0));
        EXPECT_EQ(material->GetFloat(undeclared), 0.0f);
        // The whole list is compared, so an additional message, a missing one or another order
        // fails as well.
        EXPECT_EQ(log.Messages(kLogTypeError), (std::vector<std::string>{"Material doesn't have a texture property '_Elsewhere'",
                                                                        "Material doesn't have a color property '_Elsewhere'",
                                                                        "Material doesn't have a float or range property '_Elsewhere'"}));
        // The message carries the material's id, which ties it to the object that was asked.
        EXPECT_EQ(log.Records()[0].instanceID, material->GetInstanceID());
    }

    Material* withoutShader = NewMaterial(nullptr);
    // This capture takes whatever is logged while the unsupported shader and its material are
    // made. The loop opens another capture for each material, so the count there covers the four
    // getters alone.
    LogCapture quietConsole;
    SerializedShader unsupported = MakeParsedShader("Unsupported", {MakeSubShader({MakePass("P", nullptr, false)})});
    Material* withUnsupported = NewMaterial(BuildShader(unsupported));
    for (Material* quiet : {withoutShader, withUnsupported})
    {
        EXPECT_TRUE(quiet->ArePropertyWarningsSuppressed());
        LogCapture log;
        quiet->GetFloat(undeclared);
        quiet->GetColor(undeclared);
        quiet->GetTexture(undeclared);
        quiet->GetTextureScaleAndOffset(undeclared);
        EXPECT_EQ(log.Count(kLogTypeError), 0u);
    }
}

// Scale and offset travel as one vector of scale x, scale y, offset x and offset y. Scale (2, 3)
// with offset (4, 5) reads back as (2, 3, 4, 5), and setting the offset alone to (6, 7) leaves the
// first two numbers, giving (2, 3, 6, 7).
TEST_F(MaterialPropertiesTest, TexturesAndTheirScaleAndOffset)
{
    Material* material = NewMaterial(BuildPropertyShader());
    TestTexture* texture = NewTexture();
    const FastPropertyName mainTex("_MainTex");
    material->SetTexture(mainTex, texture);
    EXPECT_EQ(material->GetTexture(mainTex), texture);
    // The sheet stores the texture's id and not the object, so the id is what has to match here.
    const ShaderPropertySheet& sheet = material->PeekSharedMaterialData()->properties;
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(mainTex)).textureID, texture->GetTextureID().m_ID);

    material->SetTextureScaleAndOffset(mainTex, Vector2f(2, 3), Vector2f(4, 5));
    EXPECT_EQ(material->GetTextureScaleAndOffset(mainTex), Vector4f(2, 3, 4, 5));
    material->SetTextureOffset(mainTex, Vector2f(6, 7));
    EXPECT_EQ(material->GetTextureScaleAndOffset(mainTex), Vector4f(2, 3, 6, 7));
    // The component counts through the combined vector: 0 and 1 are the scale, 2 and 3 the offset.
    // Component 1 is therefore scale y, and the saved scale goes from (2, 3) to (2, 9).
    material->SetTextureScaleOffsetComponent(mainTex, 1, 9.0f);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(mainTex).m_Scale, Vector2f(2, 9));

    // Only the saved form knows this one; nothing knows the last.
    const FastPropertyName savedOnly("_SavedOnly");
    // This entry is put into the saved sheet after the build, so the built sheet does not have it
    // and the getter has to fall back to the saved one.
    material->GetSavedProperties().m_TexEnvs[savedOnly] = VeltoTexEnv{Vector2f(8, 8), Vector2f(1, 1), PPtr<Texture>()};
    EXPECT_EQ(material->GetTextureScaleAndOffset(savedOnly), Vector4f(8, 8, 1, 1));
    LogCapture log;
    // With no entry in either place the answer is the neutral one, scale 1 and offset 0, and the
    // error is logged.
    EXPECT_EQ(material->GetTextureScaleAndOffset(FastPropertyName("_Nowhere")), Vector4f(1, 1, 0, 0));
    EXPECT_TRUE(log.Contains("Material doesn't have a texture property '_Nowhere'"));
}

// An index outside the four components would address memory beyond the value, so both setters have
// to refuse it before they write to the sheet or to the saved entry.
TEST_F(MaterialPropertiesTest, ComponentOutsideZeroToThreeIsRefusedAndChangesNothing)
{
    Material* material = NewMaterial(BuildPropertyShader());
    const FastPropertyName color("_Color");
    const FastPropertyName mainTex("_MainTex");
    const ColorRGBAf savedColor = material->GetSavedProperties().m_Colors.at(color);
    // All bytes of the sheet are kept, not just the two values named in the calls, because a write
    // with a bad index would land in some other property.
    const std::vector<uint8_t> before(material->PeekSharedMaterialData()->properties.GetData(),
                                      material->PeekSharedMaterialData()->properties.GetData() +
                                          material->PeekSharedMaterialData()->properties.GetDataSize());
    // -1 and 4 are the nearest values on either side of the valid range, and 1000 lies far beyond
    // it. Each pass expects two errors, one from each setter.
    for (int32_t component : {-1, 4, 1000})
    {
        LogCapture log;
        material->SetColorComponent(color, component, 9.0f);
        material->SetTextureScaleOffsetComponent(mainTex, component, 9.0f);
        EXPECT_EQ(log.Count(kLogTypeError), 2u) << component;
    }
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(color), savedColor);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(mainTex).m_Scale, Vector2f(1, 1));
    const ShaderPropertySheet& sheet = material->PeekSharedMaterialData()->properties;
    EXPECT_EQ(std::vector<uint8_t>(sheet.GetData(), sheet.GetData() + sheet.GetDataSize()), before);

    // 3 is the last valid component, the alpha, and it must reach both the sheet and the saved
    // colour.
    material->SetColorComponent(color, 3, 0.25f);
    EXPECT_EQ(material->GetColor(color).a, 0.25f);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(color).a, 0.25f);
}

// The keyword string depends only on which keywords are on. Both materials enable the same two in
// opposite orders and have to give the same text.
TEST_F(MaterialPropertiesTest, KeywordStringIsSortedWhateverTheOrder)
{
    Material* first = NewMaterial(BuildPropertyShader());
    Material* second = NewMaterial(BuildPropertyShader("Test/Other"));
    first->EnableKeyword("_ZED");
    first->EnableKeyword("_ALPHA");
    second->EnableKeyword("_ALPHA");
    second->EnableKeyword("_ZED");
    EXPECT_EQ(first->GetShaderKeywords(), "_ALPHA _ZED");
    EXPECT_EQ(second->GetShaderKeywords(), first->GetShaderKeywords());
    EXPECT_TRUE(first->IsKeywordEnabled("_ZED"));

    // Enabling a keyword that is already on must count as no change. A real change would leave the
    // data not ready until it is built again, which is what the readiness check below would show.
    SharedMaterialData* held = first->AcquireSharedMaterialDataBuilt();
    first->EnableKeyword("_ZED");
    EXPECT_EQ(first->GetShaderKeywords(), "_ALPHA _ZED");
    EXPECT_TRUE(first->IsSharedMaterialDataReady());
    EXPECT_EQ(first->PeekSharedMaterialData()->keywords, held->keywords);
    held->Release();

    first->DisableKeyword("_ZED");
    EXPECT_EQ(first->GetShaderKeywords(), "_ALPHA");
    EXPECT_FALSE(first->IsKeywordEnabled("_ZED"));
}

// A holder keeps seeing the values it acquired. A write while the data is shared moves the
// material to a copy, and once the material is the only owner again it writes in place.
TEST_F(MaterialPropertiesTest, SetColorWhileANodeHoldsTheDataGivesTheMaterialACopy)
{
    Material* material = NewMaterial(BuildPropertyShader());
    const FastPropertyName color("_Color");
    SharedMaterialData* held = material->AcquireSharedMaterialDataBuilt();
    // One reference is the material's own and the other is the one just acquired; the second is
    // what makes the next write copy.
    ASSERT_EQ(held->GetRefCount(), 2);
    // This index belongs to the held data. It stays usable after the write because that data's
    // layout must not change.
    const int32_t position = held->properties.FindVectorPropertyIndex(color);
    const ColorRGBAf heldColor = held->properties.GetColor(position);

    material->SetColor(color, ColorRGBAf(1, 0, 0, 1));
    EXPECT_NE(material->PeekSharedMaterialData(), held);
    // The count drops from 2 to 1 because the material gives up its reference when it moves to the
    // copy. The one left belongs to the test, which has to release it.
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->properties.GetColor(position), heldColor);
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(1, 0, 0, 1));
    // The copy has to name this material as its owner, as data the material built itself does.
    EXPECT_EQ(material->PeekSharedMaterialData()->ownerInstanceID, material->GetInstanceID());
    held->Release();

    // Not shared: changed in place.
    SharedMaterialData* current = material->PeekSharedMaterialData();
    material->SetColor(color, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(material->PeekSharedMaterialData(), current);
}

// Goes further than comparing one colour: names, descriptors and raw data of the held sheet are
// recorded and compared after several writes, one of which changes the layout of the copy.
TEST_F(MaterialPropertiesTest, ASetWhileSharedLeavesEveryByteOfTheHoldersSheetAsItWas)
{
    Material* material = NewMaterial(BuildPropertyShader());
    const FastPropertyName color("_Color");
    const FastPropertyName glossiness("_Glossiness");
    SharedMaterialData* held = material->AcquireSharedMaterialDataBuilt();
    const ShaderPropertySheet& sheet = held->properties;
    // The bytes are copied out because the sheet variable is a reference into the held data.
    // Comparing through it alone would compare the data with itself.
    const std::vector<uint8_t> data(sheet.GetData(), sheet.GetData() + sheet.GetDataSize());
    std::vector<int32_t> names;
    std::vector<uint32_t> descriptors;
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        names.push_back(sheet.GetName(i).index);
        descriptors.push_back(sheet.GetDescriptor(i));
    }

    // The copy is written, then grows (a name the shader does not declare),
    // then is written again.
    material->SetColor(color, ColorRGBAf(1, 0, 0, 1));
    // The copy gains a property here. If it shared its name or descriptor storage with the held
    // sheet, the count or the entries compared below would change.
    material->SetFloat(FastPropertyName("_NotDeclared"), 7.0f);
    material->SetFloat(glossiness, 0.125f);
    material->SetColor(color, ColorRGBAf(0, 0, 1, 1));

    ASSERT_NE(material->PeekSharedMaterialData(), held);
    ASSERT_EQ(sheet.GetPropertyCount(), static_cast<int32_t>(names.size()));
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
    {
        EXPECT_EQ(sheet.GetName(i).index, names[i]) << i;
        EXPECT_EQ(sheet.GetDescriptor(i), descriptors[i]) << i;
    }
    ASSERT_EQ(sheet.GetDataSize(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), sheet.GetData()));
    const ShaderPropertySheet& copy = material->PeekSharedMaterialData()->properties;
    // The two sheets must have separate buffers; otherwise the writes after the copy would show in
    // the holder's data.
    EXPECT_NE(copy.GetData(), sheet.GetData());
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(material->GetFloat(glossiness), 0.125f);
    EXPECT_EQ(material->GetFloat(FastPropertyName("_NotDeclared")), 7.0f);
    held->Release();
}

// The data a copy was made from is the memory of the next copy only once
// nobody holds it: a holder's bytes never change, whichever copy is made.
TEST_F(MaterialPropertiesTest, ACopyGoesIntoTheDataCopiedFromOnlyOnceItsHoldersLetGo)
{
    // Three blocks of data take part. Held data is left for a new block at each write, and a block
    // the material copied from is used again once its holder has released it.
    Material* material = NewMaterial(BuildPropertyShader());
    const FastPropertyName color("_Color");
    // The index is looked up in the data passed in, because two blocks need not have the same
    // layout.
    const auto colorOf = [color](const SharedMaterialData* data)
    { return data->properties.GetColor(data->properties.FindVectorPropertyIndex(color)); };

    SharedMaterialData* first = material->AcquireSharedMaterialDataBuilt();
    material->SetColor(color, ColorRGBAf(1, 0, 0, 1));
    SharedMaterialData* second = material->PeekSharedMaterialData();
    ASSERT_NE(second, first);
    EXPECT_EQ(first->GetRefCount(), 1) << "the material let go of the data it copied from";

    // The data copied from is still held: the next copy is a block of its own.
    SharedMaterialData* heldSecond = material->AcquireSharedMaterialDataBuilt();
    // Acquiring the copy makes it shared in its turn, so the next write cannot go into it and has
    // to find a third block while the first two are both held.
    ASSERT_EQ(heldSecond, second);
    material->SetColor(color, ColorRGBAf(0, 1, 0, 1));
    SharedMaterialData* third = material->PeekSharedMaterialData();
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(colorOf(first), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(colorOf(second), ColorRGBAf(1, 0, 0, 1));
    // The single reference is the test's. The material's plan to use this block for its next copy
    // does not show in the count.
    EXPECT_EQ(heldSecond->GetRefCount(), 1);
    first->Release();

    // Its holder gone, the data copied from takes the next copy.
    heldSecond->Release();
    // The third block is now the held one and the second is free, so this write goes back into the
    // second. From here the material alternates between these two.
    SharedMaterialData* heldThird = material->AcquireSharedMaterialDataBuilt();
    material->SetColor(color, ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(material->PeekSharedMaterialData(), second);
    EXPECT_EQ(colorOf(heldThird), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(heldThird->GetRefCount(), 1);
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(material->PeekSharedMaterialData()->ownerInstanceID, material->GetInstanceID());
    heldThird->Release();

    // Not shared: in place, the data copied from left alone.
    material->SetColor(color, ColorRGBAf(1, 1, 0, 1));
    EXPECT_EQ(material->PeekSharedMaterialData(), second);
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(1, 1, 0, 1));

    // The data grows in place (a float the shader does not declare); the
    // spare, of the layout before, takes the next copy whole.
    const FastPropertyName notDeclared("_NotDeclared");
    // The material is the only owner, so the second block itself grows, while the third still has
    // the layout without this property.
    material->SetFloat(notDeclared, 3.0f);
    SharedMaterialData* heldGrown = material->AcquireSharedMaterialDataBuilt();
    material->SetColor(color, ColorRGBAf(0, 1, 1, 1));
    const SharedMaterialData* grownCopy = material->PeekSharedMaterialData();
    // The third block is used although its layout is out of date, so the copy has to bring over
    // the property list as well as the values. The checks on the count and on the undeclared float
    // show that it did.
    EXPECT_EQ(grownCopy, third);
    EXPECT_EQ(grownCopy->properties.GetPropertyCount(), heldGrown->properties.GetPropertyCount());
    EXPECT_EQ(material->GetFloat(notDeclared), 3.0f);
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(0, 1, 1, 1));
    EXPECT_EQ(colorOf(heldGrown), ColorRGBAf(1, 1, 0, 1));
    heldGrown->Release();
}

// A repeated write while a holder has the data goes into a copy through the
// places the last write kept: the holder's bytes stay as they were, the copy
// holds the same properties at the same places with the same values but the
// one written, and the next copy goes into the data copied from once its
// holder let go.
TEST_F(MaterialPropertiesTest, ARepeatedWriteWhileHeldGoesIntoACopyOfTheSameLayoutAndValuesLeavingTheHeldDataAsItWas)
{
    const FastPropertyName color("_Color");
    const FastPropertyName glossiness("_Glossiness");
    // The kind selects the setter. Colours and vectors are stored alike in the sheet, but only
    // SetColor converts for the colour space and has a saved colour to compare.
    enum Kind
    {
        kFloat,
        kColor,
        kVector
    };
    struct Case
    {
        const char* write;
        Kind kind;
        ColorSpace space;
    };
    const Case cases[] = {
        {"a float", kFloat, kGammaColorSpace},
        {"a colour", kColor, kGammaColorSpace},
        {"a vector", kVector, kGammaColorSpace},
        {"a colour converted to linear", kColor, kLinearColorSpace},
    };
    for (const Case& c : cases)
    {
        // Set before the material is made, so that its first sheet and all later writes fall under
        // the same colour space.
        SetActiveColorSpace(c.space);
        Material* material = NewMaterial(BuildPropertyShader());
        // The vector case writes "_Color" too, since a colour is one of the sheet's vectors and is
        // found by the same lookup.
        const FastPropertyName name = c.kind == kFloat ? glossiness : color;
        // Only the first component varies, so the expected bytes of each round follow from one
        // number.
        const auto write = [&](float red)
        {
            if (c.kind == kFloat)
                material->SetFloat(name, red);
            else if (c.kind == kColor)
                material->SetColor(name, ColorRGBAf(red, 0.5f, 0.25f, 1.0f));
            else
                material->SetVector(name, Vector4f(red, 0.5f, 0.25f, 1.0f));
        };
        // The second write keeps the pointers the next ones go through.
        write(0.125f);
        write(0.25f);

        // Entry 0 is the data before the first round and entry n is the copy made in round n,
        // which lets a later round name the block it should get back.
        std::vector<SharedMaterialData*> copies{material->PeekSharedMaterialData()};
        for (int round = 1; round <= 3; ++round)
        {
            SharedMaterialData* held = material->AcquireSharedMaterialDataBuilt();
            const ShaderPropertySheet& heldSheet = held->properties;
            std::vector<int32_t> bounds, names;
            std::vector<uint32_t> descriptors;
            // One bound more than there are kinds: the last is the property count, so kind k runs
            // from bound k up to bound k + 1.
            for (int32_t k = 0; k <= kShaderPropKindCount; ++k)
                bounds.push_back(k == kShaderPropKindCount ? heldSheet.GetPropertyCount()
                                                           : heldSheet.GetKindBegin(static_cast<ShaderPropertyKind>(k)));
            for (int32_t i = 0; i < heldSheet.GetPropertyCount(); ++i)
            {
                names.push_back(heldSheet.GetName(i).index);
                descriptors.push_back(heldSheet.GetDescriptor(i));
            }
            const std::vector<uint8_t> heldBytes(heldSheet.GetData(), heldSheet.GetData() + heldSheet.GetDataSize());

            // The rounds write 0.375, 0.5 and 0.625. Each differs from the value before it, so a
            // skipped write would show, and each is exact in binary, so the saved values can be
            // compared with plain equality.
            const float red = 0.25f + 0.125f * static_cast<float>(round);
            write(red);

            SharedMaterialData* copy = material->PeekSharedMaterialData();
            ASSERT_NE(copy, held) << c.write << ", round " << round;
            copies.push_back(copy);
            // Round 2 copies from entry 1 and must land in entry 0, which was released at the end
            // of round 1; round 3 must land in entry 1. In round 1 no earlier copy has been let
            // go, so only a difference from the held data is required.
            if (round >= 2)
                EXPECT_EQ(copy, copies[static_cast<size_t>(round) - 2]) << c.write << ": the data copied from, let go, took the copy";
            EXPECT_TRUE(std::equal(heldBytes.begin(), heldBytes.end(), heldSheet.GetData())) << c.write << ", round " << round;

            const ShaderPropertySheet& sheet = copy->properties;
            ASSERT_EQ(sheet.GetPropertyCount(), static_cast<int32_t>(names.size())) << c.write;
            for (int32_t k = 0; k < kShaderPropKindCount; ++k)
                EXPECT_EQ(sheet.GetKindBegin(static_cast<ShaderPropertyKind>(k)), bounds[static_cast<size_t>(k)])
                    << c.write << ", kind " << k;
            for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
            {
                EXPECT_EQ(sheet.GetName(i).index, names[static_cast<size_t>(i)]) << c.write << ", property " << i;
                EXPECT_EQ(sheet.GetDescriptor(i), descriptors[static_cast<size_t>(i)]) << c.write << ", property " << i;
            }
            // The expected sheet is the held one with a single value replaced, so a change to any
            // other byte of the copy fails the comparison.
            std::vector<uint8_t> expected = heldBytes;
            const int32_t position = c.kind == kFloat ? sheet.FindFloatPropertyIndex(name) : sheet.FindVectorPropertyIndex(name);
            ASSERT_GE(position, 0) << c.write;
            // Red, green and blue are converted when a colour is written in linear space. Alpha
            // stays 1, and a vector or a float is stored as given.
            const bool converted = c.kind == kColor && c.space == kLinearColorSpace;
            const Vector4f stored(converted ? GammaToLinearSpace(red) : red, converted ? GammaToLinearSpace(0.5f) : 0.5f,
                                  converted ? GammaToLinearSpace(0.25f) : 0.25f, 1.0f);
            // For a float only the first component of the vector is copied, which is the red
            // value; otherwise the whole vector is.
            std::memcpy(expected.data() + sheet.GetDataOffset(position), &stored, c.kind == kFloat ? sizeof(float) : sizeof(Vector4f));
            ASSERT_EQ(sheet.GetDataSize(), expected.size()) << c.write;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sheet.GetData())) << c.write << ", round " << round;
            if (c.kind == kFloat)
                EXPECT_EQ(material->GetSavedProperties().m_Floats.at(name), red) << c.write;
            // The saved colour is the one passed to the setter, without conversion, also in the
            // linear case.
            if (c.kind == kColor)
                EXPECT_EQ(material->GetSavedProperties().m_Colors.at(name), ColorRGBAf(red, 0.5f, 0.25f, 1.0f)) << c.write;
            held->Release();
        }
        // The colour space is global and outlives the material, so it is put back for what runs
        // next.
        SetActiveColorSpace(kGammaColorSpace);
    }
}

// A write of the name written last goes where that write went only while
// that place is still the name's: properties added to the sheet and saved
// values added to the material move them.
TEST_F(MaterialPropertiesTest, ARepeatedWriteFindsItsPlacesAgainAfterTheyMoved)
{
    Material* material = NewMaterial(BuildPropertyShader());
    const FastPropertyName color("_Color");
    // This vector comes with "_MainTex" and is not written here. It shows whether a write through
    // an old place has hit another property.
    const FastPropertyName scaleOffset("_MainTex_ST");
    material->SetColor(color, ColorRGBAf(1, 0, 0, 1));
    material->SetColor(color, ColorRGBAf(0, 1, 0, 1));
    // The reference stays good through the whole test because nobody else holds the data and so no
    // write replaces it.
    const ShaderPropertySheet& sheet = material->PeekSharedMaterialData()->properties;
    const Vector4f scaleOffsetBefore = *sheet.GetValueAtOffset<Vector4f>(sheet.FindVectorProperty(scaleOffset));
    const int32_t placeBefore = sheet.FindVectorPropertyIndex(color);

    // A float array the shader does not declare moves every vector one place on.
    const float values[2] = {7.0f, 8.0f};
    // The sheet keeps floats before vectors, and an array takes one place whatever its length. Two
    // elements therefore move the colour by one place, and its data moves as well.
    material->SetFloatArray(FastPropertyName("_NotDeclared"), values, 2);
    ASSERT_EQ(sheet.FindVectorPropertyIndex(color), placeBefore + 1);
    material->SetColor(color, ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(sheet.GetColor(sheet.FindVectorPropertyIndex(color)), ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(*sheet.GetValueAtOffset<Vector4f>(sheet.FindVectorProperty(scaleOffset)), scaleOffsetBefore);

    // A saved colour of a lower id moves the saved "_Color" one place on.
    VeltoPropertySheet& saved = material->GetSavedProperties();
    FastPropertyName lower;
    // Saved entries are ordered by id, so the smallest possible id goes in front of all others.
    lower.index = std::numeric_limits<int32_t>::min();
    // "_Color" must be first beforehand for the next line to matter: it then moves from place 0 to
    // place 1, and a write to the old place would change the new entry instead.
    ASSERT_EQ(saved.m_Colors.IndexOf(color), 0);
    saved.m_Colors[lower] = ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f);
    material->SetColor(color, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(saved.m_Colors.at(color), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(saved.m_Colors.at(lower), ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));

    // A saved value removed is not made again: setters never add one.
    saved.m_Colors.erase(color);
    material->SetColor(color, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(saved.m_Colors.count(color), 0u);
    // The sheet takes the value even though no saved entry is left to update.
    EXPECT_EQ(sheet.GetColor(sheet.FindVectorPropertyIndex(color)), ColorRGBAf(0, 0, 0, 1));
}

// A repeated write goes through the pointers the last write kept only while
// they still reach its value and its saved entry, and stores the value as it
// is only while no colour space asks for a conversion.
TEST_F(MaterialPropertiesTest, ARepeatedWriteReachesItsValueAfterTheSheetOrTheSavedEntriesMovedOrTheColourSpaceChanged)
{
    const FastPropertyName color("_Color");
    const FastPropertyName glossiness("_Glossiness");
    // The smallest and the largest id sort before and after every other one, so a test can choose
    // on which side of the written entry a neighbour stands.
    FastPropertyName lower;
    lower.index = std::numeric_limits<int32_t>::min();
    FastPropertyName higher;
    higher.index = std::numeric_limits<int32_t>::max();
    const ColorRGBAf given(0.25f, 0.5f, 0.75f, 1.0f);
    struct Case
    {
        const char* change;
        bool floatWrite;
        std::function<void(Material&)> apply;
    };
    const Case cases[] = {
        {"the sheet's data grew into another buffer", false,
         [](Material& m) {
             // A thousand floats are there to outgrow the sheet's buffer. They are set on the
             // sheet directly, not through the material, so the material gets no call that could
             // tell it to forget its pointers.
             const std::vector<float> many(1000, 2.0f);
             m.PeekSharedMaterialData()->properties.SetArray(FastPropertyName("_Many"), kShaderPropFloat, many.data(), 1000);
         }},
        {"the sheet cleared and filled again", false,
         [&](Material& m) {
             ShaderPropertySheet& sheet = m.PeekSharedMaterialData()->properties;
             // After the clear the values are put back by hand, and only these two, so the colour
             // need not be where the material last wrote it.
             sheet.Clear(false);
             sheet.SetFloat(glossiness, 0, 0.5f);
             sheet.SetVector(color, Vector4f(0, 0, 0, 1), kShaderPropFlagColor);
         }},
        {"the saved entry erased and a later one moved into its place", false,
         [&](Material& m) { m.GetSavedProperties().m_Colors.erase(color); }},
        {"a saved float of a lower id added before the entry", true,
         [&](Material& m) { m.GetSavedProperties().m_Floats[lower] = 0.125f; }},
        {"the colour space made linear", false, [](Material&) { SetActiveColorSpace(kLinearColorSpace); }},
    };
    for (const Case& c : cases)
    {
        Material* material = NewMaterial(BuildPropertyShader());
        VeltoPropertySheet& saved = material->GetSavedProperties();
        // This entry is added before the paired writes, so it already stands behind "_Color" when
        // the place is kept. In the case that erases "_Color" it moves into that very place, and a
        // write through the old pointer would overwrite it.
        saved.m_Colors[higher] = ColorRGBAf(0.125f, 0.125f, 0.125f, 1.0f);
        // The second write of each pair goes through the kept pointers.
        for (float value : {0.0f, 0.0625f})
        {
            if (c.floatWrite)
                material->SetFloat(glossiness, value);
            else
                material->SetColor(color, ColorRGBAf(value, 0, 0, 1));
        }
        // The change falls between the write that kept the pointers and the one that might use
        // them.
        c.apply(*material);
        if (c.floatWrite)
            material->SetFloat(glossiness, 0.375f);
        else
            material->SetColor(color, given);

        const ShaderPropertySheet& sheet = material->PeekSharedMaterialData()->properties;
        if (c.floatWrite)
        {
            EXPECT_EQ(sheet.GetFloat(sheet.FindFloatPropertyIndex(glossiness)), 0.375f) << c.change;
            EXPECT_EQ(saved.m_Floats.at(glossiness), 0.375f) << c.change;
            // The new entry took the place where "_Glossiness" was, so a write through the old
            // pointer would have turned this 0.125 into 0.375.
            EXPECT_EQ(saved.m_Floats.at(lower), 0.125f) << c.change;
            continue;
        }
        const int32_t offset = sheet.FindVectorProperty(color);
        ASSERT_GE(offset, 0) << c.change;
        // The raw vector is read so that the comparison is with the value as stored, after any
        // conversion.
        const Vector4f stored = *sheet.GetValueAtOffset<Vector4f>(offset);
        const bool linear = GetActiveColorSpace() == kLinearColorSpace;
        EXPECT_FLOAT_EQ(stored.x, linear ? GammaToLinearSpace(given.r) : given.r) << c.change;
        EXPECT_FLOAT_EQ(stored.y, linear ? GammaToLinearSpace(given.g) : given.g) << c.change;
        EXPECT_FLOAT_EQ(stored.z, linear ? GammaToLinearSpace(given.b) : given.b) << c.change;
        EXPECT_EQ(stored.w, 1.0f) << c.change;
        EXPECT_EQ(saved.m_Colors.at(higher), ColorRGBAf(0.125f, 0.125f, 0.125f, 1.0f)) << c.change;
        // When the entry was erased the setter does not make it again, so there is nothing to
        // compare. In the other cases the saved colour is the given one, unconverted even in
        // linear space.
        if (saved.m_Colors.count(color) != 0)
            EXPECT_EQ(saved.m_Colors.at(color), given) << c.change;
        // The last case leaves the global colour space linear, so it is put back.
        SetActiveColorSpace(kGammaColorSpace);
    }
}

// Places kept for one shader's layout must not be used in another's. Both shaders have "_Color"
// and "_Tint", but the second has two floats and one more colour in addition, so an old place may
// hold a different property there.
TEST_F(MaterialPropertiesTest, AfterAShaderChangeANameSetBeforeReachesItsPropertyInTheNewShader)
{
    SerializedShader firstParsed = MakeParsedShader("Test/TintFirst", {MakeSubShader({MakePass("P", nullptr)})});
    firstParsed.m_Props.push_back(MakeShaderProperty("_Color", kSerializedPropertyColor, 0.5f, 0.5f, 0.5f, 1.0f));
    firstParsed.m_Props.push_back(MakeShaderProperty("_Tint", kSerializedPropertyColor, 0.1f, 0.1f, 0.1f, 1.0f));
    // The second shader holds the same names at other places, with more
    // floats and vectors before them.
    SerializedShader secondParsed = MakeParsedShader("Test/TintSecond", {MakeSubShader({MakePass("P", nullptr)})});
    secondParsed.m_Props.push_back(MakeShaderProperty("_Cutoff", kSerializedPropertyFloat, 0.25f));
    secondParsed.m_Props.push_back(MakeShaderProperty("_Glossiness", kSerializedPropertyFloat, 0.5f));
    secondParsed.m_Props.push_back(MakeShaderProperty("_Emission", kSerializedPropertyColor, 0.0f, 0.0f, 0.0f, 1.0f));
    secondParsed.m_Props.push_back(MakeShaderProperty("_Color", kSerializedPropertyColor, 0.3f, 0.3f, 0.3f, 1.0f));
    secondParsed.m_Props.push_back(MakeShaderProperty("_Tint", kSerializedPropertyColor, 0.2f, 0.2f, 0.2f, 1.0f));
    Shader* first = BuildShader(firstParsed);
    Shader* second = BuildShader(secondParsed);
    const FastPropertyName color("_Color");
    const FastPropertyName tint("_Tint");
    const FastPropertyName emission("_Emission");
    const FastPropertyName glossiness("_Glossiness");

    Material* material = NewMaterial(first);
    // Two writes make "_Tint" the name with kept places at the moment the shader changes.
    material->SetColor(tint, ColorRGBAf(1, 0, 0, 1));
    material->SetColor(tint, ColorRGBAf(0, 1, 0, 1));
    material->SetShader(second);
    // The values come from the saved sheet and not from the second shader: green was set above,
    // and 0.5 was saved when the first shader was built, so the declared 0.2 and 0.3 do not apply.
    EXPECT_EQ(material->GetColor(tint), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));

    // A name the new shader lacks, added first, moves the sheet's later kinds.
    material->SetFloat(FastPropertyName("_NotDeclared"), 3.0f);
    material->SetColor(tint, ColorRGBAf(0, 0, 1, 1));
    material->SetFloat(glossiness, 0.75f);
    const ShaderPropertySheet& sheet = material->PeekSharedMaterialData()->properties;
    // The other colours and the other float are checked too, because a write at an old place would
    // show as a change in one of them.
    EXPECT_EQ(sheet.GetColor(sheet.FindVectorPropertyIndex(tint)), ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(sheet.GetColor(sheet.FindVectorPropertyIndex(emission)), ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(sheet.GetColor(sheet.FindVectorPropertyIndex(color)), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(sheet.GetFloat(sheet.FindFloatPropertyIndex(glossiness)), 0.75f);
    EXPECT_EQ(sheet.GetFloat(sheet.FindFloatPropertyIndex(FastPropertyName("_Cutoff"))), 0.25f);
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(tint), ColorRGBAf(0, 0, 1, 1));

    // And back: the first shader's places again.
    material->SetShader(first);
    material->SetColor(color, ColorRGBAf(1, 1, 0, 1));
    const ShaderPropertySheet& back = material->PeekSharedMaterialData()->properties;
    EXPECT_EQ(back.GetColor(back.FindVectorPropertyIndex(color)), ColorRGBAf(1, 1, 0, 1));
    // Blue was set under the second shader and came back through the saved sheet.
    EXPECT_EQ(back.GetColor(back.FindVectorPropertyIndex(tint)), ColorRGBAf(0, 0, 1, 1));
}

// There are two ways to acquire the data. AcquireSharedMaterialData hands it out only when it is
// ready and otherwise returns null, while AcquireSharedMaterialDataBuilt builds it first. Each
// reference obtained has to be released.
TEST_F(MaterialPropertiesTest, ReadinessAfterAKeywordChange)
{
    Material* material = NewMaterial(BuildPropertyShader());
    EXPECT_TRUE(material->IsSharedMaterialDataReady());
    SharedMaterialData* ready = material->AcquireSharedMaterialData();
    ASSERT_NE(ready, nullptr);
    ready->Release();

    // A new keyword makes the built data out of date, and it stays so until something asks for a
    // build.
    material->EnableKeyword("_SOMETHING");
    EXPECT_FALSE(material->IsSharedMaterialDataReady());
    EXPECT_EQ(material->AcquireSharedMaterialData(), nullptr);
    SharedMaterialData* built = material->AcquireSharedMaterialDataBuilt();
    EXPECT_TRUE(material->IsSharedMaterialDataReady());
    built->Release();
}

// Separates the two resets. ResetForShader drops the custom queue and the render type override and
// keeps the instancing flag, the other override, the values and the keywords. Reset also clears
// the flags and the saved values.
TEST_F(MaterialPropertiesTest, ResetAndResetForShader)
{
    Material* material = NewMaterial(BuildPropertyShader());
    material->SetCustomRenderQueue(3000);
    material->SetEnableInstancingVariants(true);
    material->SetDoubleSidedGI(true);
    material->SetTagOverride(kTagRenderType, GetShaderTagID("Opaque"));
    material->SetTagOverride(GetShaderTagID("Other"), GetShaderTagID("Kept"));
    material->SetFloat(FastPropertyName("_Glossiness"), 0.1f);
    material->EnableKeyword("_KEEP");

    material->ResetForShader();
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    ASSERT_EQ(material->PeekSharedMaterialData()->tagOverrides.size(), 1u);
    EXPECT_EQ(material->PeekSharedMaterialData()->tagOverrides[0].tag, GetShaderTagID("Other"));
    EXPECT_TRUE(material->GetEnableInstancingVariants());
    EXPECT_EQ(material->GetFloat(FastPropertyName("_Glossiness")), 0.1f);
    EXPECT_TRUE(material->IsKeywordEnabled("_KEEP"));

    // The render type override is set again so that Reset starts with two overrides; one is left
    // afterwards, as after ResetForShader.
    material->SetTagOverride(kTagRenderType, GetShaderTagID("Opaque"));
    material->Reset();
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    EXPECT_FALSE(material->GetEnableInstancingVariants());
    EXPECT_FALSE(material->GetDoubleSidedGI());
    EXPECT_EQ(material->PeekSharedMaterialData()->tagOverrides.size(), 1u);
    // The saved values went; the shader's defaults came back.
    EXPECT_EQ(material->GetFloat(FastPropertyName("_Glossiness")), 0.5f);
}

// A texture fixed by the shader has to reach a material that never sets it.
TEST_F(MaterialPropertiesTest, NonModifiableTexturesAreApplied)
{
    TestTexture* texture = NewTexture("Fixed");
    SerializedShader parsed = MakeParsedShader("Test/Fixed", {MakeSubShader({MakePass("P", nullptr)})});
    parsed.m_Props.push_back(MakeShaderProperty("_Ramp", kSerializedPropertyTexture));
    // The shader is put together step by step here, because BuildShader goes from parsed form to
    // built shader in one call and the fixed texture has to be in the map before the build.
    Shader* shader = CreateObjectFromCode<Shader>();
    created.push_back(shader);
    *shader->GetParsedForm() = parsed;
    shader->SetBaked(true);
    // The map is keyed by the property's name as declared in the parsed form.
    shader->GetNonModifiableTextures()["_Ramp"] = PPtr<Texture>(texture);
    shader->EnsureBuilt();
    Material* material = NewMaterial(shader);
    EXPECT_EQ(material->GetTexture(FastPropertyName("_Ramp")), texture);
}

// A write gives the data the shader its id names again after the shader was
// replaced in every material, whether or not the same name was written just
// before (a repeated write is made as the full one).
TEST_F(MaterialPropertiesTest, AWriteAfterTheShaderWasReplacedEverywhereGivesTheDataItsShaderBackLikeAFirstWrite)
{
    Shader* shader = BuildPropertyShader("Test/Replaced");
    // Both materials have the same shader, but only this one gets its colour written beforehand,
    // so the loop below compares a repeated write with a first one.
    Material* repeated = NewMaterial(shader);
    Material* first = NewMaterial(shader);
    const FastPropertyName color("_Color");
    repeated->SetColor(color, ColorRGBAf(1, 0, 0, 1));
    repeated->SetColor(color, ColorRGBAf(0, 1, 0, 1));
    // This empties the shader pointer in the materials' data. The shader object itself still
    // exists, so a later write can find it again by its id.
    Material::ReplaceShaderInAllMaterials(shader);
    ASSERT_EQ(repeated->PeekSharedMaterialData()->shader, nullptr);
    ASSERT_EQ(first->PeekSharedMaterialData()->shader, nullptr);

    for (Material* material : {first, repeated})
    {
        material->SetColor(color, ColorRGBAf(0, 0, 1, 1));
        EXPECT_EQ(material->PeekSharedMaterialData()->shader, shader) << (material == first ? "first write" : "repeated write");
        EXPECT_EQ(material->GetColor(color), ColorRGBAf(0, 0, 1, 1));
    }
}

// Replacing a shader clears the pointer only in the data of materials that use it, and never in
// data someone else still holds.
TEST_F(MaterialPropertiesTest, ReplaceShaderInAllMaterials)
{
    Shader* dying = BuildPropertyShader("Test/Dying");
    Material* material = NewMaterial(dying);
    Material* other = NewMaterial(BuildPropertyShader("Test/Living"));
    // Made without NewMaterial, so this material is never given a shader and its data has none
    // built in.
    Material* shaderless = CreateObjectFromCode<Material>();
    created.push_back(shaderless);
    shaderless->Reset();
    // Holding the data makes the replacement go into a copy. The held block therefore still names
    // the old shader while the material's own data names none.
    SharedMaterialData* held = material->AcquireSharedMaterialDataBuilt();

    Material::ReplaceShaderInAllMaterials(dying);
    EXPECT_EQ(material->PeekSharedMaterialData()->shader, nullptr);
    EXPECT_EQ(held->shader, dying);
    EXPECT_NE(other->PeekSharedMaterialData()->shader, nullptr);
    held->Release();

    // Null matches the materials without a built shader.
    Material::ReplaceShaderInAllMaterials(nullptr);
    // When null is replaced, the materials it matches get the error shader, whereas replacing a
    // real shader leaves null.
    EXPECT_EQ(shaderless->PeekSharedMaterialData()->shader, Shader::PeekErrorShader());

    // With the class started, a shader's destruction reaches the materials.
    Material::InitializeClass();
    Shader* second = BuildPropertyShader("Test/Second");
    Material* user = NewMaterial(second);
    // The shader is deleted here by hand, so it has to leave the list first or TearDown would
    // delete it a second time.
    std::erase(created, second);
    Object::DeleteInstance(second);
    EXPECT_EQ(user->PeekSharedMaterialData()->shader, nullptr);
}

// The answer is the byte size of the sheet's values plus the size of the shared data structure,
// and it falls to zero once the properties are cleared.
TEST_F(MaterialPropertiesTest, MemoryQueryCountsTheBuiltSheet)
{
    Material* material = NewMaterial(BuildPropertyShader());
    const SharedMaterialData& data = *material->PeekSharedMaterialData();
    EXPECT_EQ(material->QueryNullDefault(), data.properties.GetDataSize() + sizeof(SharedMaterialData));
    // The reference above is not used after this call, which may do away with the data it refers
    // to.
    material->ClearProperties();
    EXPECT_EQ(material->QueryNullDefault(), 0u);
}
} // namespace

// A material knows its shader by id, and the pointer in its data is only the result of an earlier
// lookup. A write has to look again when the object behind the id has changed, even on the quick
// path for a repeated name.
TEST_F(MaterialTest, AChangeFindsTheShaderThatNowHoldsItsId)
{
    Shader* first = BuildPropertyShader("Test/First");
    Material* material = NewMaterial(first);
    const FastPropertyName color("_Color");
    // The second write leaves kept places behind for "_Color", so the write after the exchange is
    // a repeated one.
    material->SetColor(color, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    material->SetColor(color, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    ASSERT_EQ(first, material->PeekSharedMaterialData()->shader);

    // The shader goes and another object takes its id, as a reload from its
    // file does; the next change must find the new one, not the old address.
    const InstanceID id = first->GetInstanceID();
    // Taken off the list before the deletion, so that TearDown does not delete it again. The old
    // pointer must not be followed after the next line.
    created.erase(std::find(created.begin(), created.end(), first));
    Object::DeleteInstance(first);
    // The id is passed in explicitly so that the new object takes over the old one's. It has no
    // content yet and is built from a parsed form below, before the material is written.
    Shader* again = static_cast<Shader*>(Object::CreateInstanceOfType(TypeOf<Shader>(), TypeOf<Shader>(), id));
    ASSERT_NE(nullptr, again);
    created.push_back(again);
    SerializedShader parsed = MakeParsedShader("Test/Again", {MakeSubShader({MakePass("P", nullptr)})});
    parsed.m_Props.push_back(MakeShaderProperty("_Color", kSerializedPropertyColor, 0.5f, 0.5f, 0.5f, 1.0f));
    BuildShaderFromParsedForm(again, parsed);
    material->SetColor(color, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    // The new pointer is compared and not the old one, since the new object could happen to get
    // the same address.
    EXPECT_EQ(again, material->PeekSharedMaterialData()->shader);
    EXPECT_EQ(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), material->GetColor(color));
}
