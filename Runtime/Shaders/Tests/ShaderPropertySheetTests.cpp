/*
 * Exercises the property sheet, which keeps named shader values grouped by kind in one block of
 * data, and checks what its setters, copies and hashes leave behind. A property has a position,
 * which shifts when a property of an earlier kind is added, and a byte offset, which does not.
 * Setting a texture also writes companion vectors for scale and offset, texel size and decoding,
 * which the texture's record refers to by index. The last tests cover the places stamp, which
 * tells holders of pointers whether values are still where they were.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Graphics/Image/TextureDecodeValues.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/DeferredPropertySheet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// A texture with fixed answers. The main and alternate ids and sizes differ, so a test can tell
// which of the two a setter asked for.
struct FakeSheetTexture final : PropertySheetTexture
{
    bool absent = false;
    int32_t id = 7;
    int32_t alternateID = 8;
    int32_t dimension = kTexDim2D;
    int32_t usage = 0;
    int32_t colorSpace = 0;

    bool IsTreatedAsAbsent() const override { return absent; }
    int32_t GetTextureID() const override { return id; }
    int32_t GetAlternateTextureID() const override { return alternateID; }
    int32_t GetDimension() const override { return dimension; }
    int32_t GetExtraWord() const override { return 0; }
    int32_t GetMultisampled() const override { return 0; }
    float GetTexelWidth() const override { return 1.0f / 64.0f; }
    float GetTexelHeight() const override { return 1.0f / 32.0f; }
    void GetSize(int32_t& width, int32_t& height) const override
    {
        width = 64;
        height = 32;
    }
    // The size differs from the main one, but there is no alternate texel width or height, so an
    // alternate binding combines this size with the main texel values.
    void GetAlternateSize(int32_t& width, int32_t& height) const override
    {
        width = 128;
        height = 16;
    }
    int32_t GetUsageMode() const override { return usage; }
    int32_t GetColorSpaceValue() const override { return colorSpace; }
};

class ShaderPropertySheetTest : public ShaderRegistriesTest
{
protected:
    // A missing name is reported as a failure and gives -99 in each component, so the test
    // continues without reading at a negative offset.
    Vector4f VectorAt(const ShaderPropertySheet& sheet, const char* name) const
    {
        const int32_t offset = sheet.FindVectorProperty(FastPropertyName(name));
        EXPECT_GE(offset, 0) << name;
        return offset < 0 ? Vector4f(-99, -99, -99, -99) : *sheet.GetValueAtOffset<Vector4f>(offset);
    }
    ShaderPropertySheet sheet{kMemShader};
};

void ExpectVector(const Vector4f& actual, const Vector4f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
    EXPECT_FLOAT_EQ(actual.w, expected.w);
}

// Floats come before vectors, so adding _Cutoff moves the start of the vectors from 0 to 1 and
// each vector's position up by one. The bytes of existing values do not move, and code that keeps
// offsets across such an addition stays right.
TEST_F(ShaderPropertySheetTest, AddingALowerKindShiftsPositionsButNotOffsets)
{
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(1, 2, 3, 4), 0);
    FakeSheetTexture texture;
    const TexturePropertyNames mainTex{FastPropertyName("_MainTex")};
    sheet.SetTexture(mainTex, &texture);
    const int32_t colorPosition = sheet.FindVectorPropertyIndex(FastPropertyName("_Color"));
    const int32_t colorOffset = sheet.FindVectorProperty(FastPropertyName("_Color"));
    // Read before the float is added, to be compared with what the record leads to afterwards.
    const Vector4f texelSize = VectorAt(sheet, "_MainTex_TexelSize");

    sheet.SetFloat(FastPropertyName("_Cutoff"), 0, 0.5f);
    EXPECT_EQ(sheet.GetKindBegin(kShaderPropVector), 1);
    EXPECT_EQ(sheet.FindVectorPropertyIndex(FastPropertyName("_Color")), colorPosition + 1);
    EXPECT_EQ(sheet.FindVectorProperty(FastPropertyName("_Color")), colorOffset);
    ExpectVector(VectorAt(sheet, "_Color"), Vector4f(1, 2, 3, 4));

    // The texture record's companion positions still lead to its vectors.
    const TextureBindingRecord& record = sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(mainTex.texture));
    // The record counts from the start of the vector kind, not from the start of the sheet. A
    // stored absolute position would be one too low after the float was added.
    const int32_t texelPosition = sheet.GetKindBegin(kShaderPropVector) + record.texelSizeIndex;
    EXPECT_EQ(sheet.GetName(texelPosition), FastPropertyName("_MainTex_TexelSize"));
    ExpectVector(*sheet.GetValueAtOffset<Vector4f>(sheet.GetDataOffset(texelPosition)), texelSize);
    EXPECT_FLOAT_EQ(sheet.GetFloat(sheet.FindFloatPropertyIndex(FastPropertyName("_Cutoff"))), 0.5f);
}

// With linear colour active, a colour of 0.5 is stored as about 0.214 and converted back when
// read. Alpha is never converted and stays 0.5 in both directions.
TEST_F(ShaderPropertySheetTest, ColorsAreStoredLinearAndReadBackAsGiven)
{
    SetActiveColorSpace(kLinearColorSpace);
    const FastPropertyName color("_Color");
    sheet.SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropFlagColor);
    const Vector4f stored = VectorAt(sheet, "_Color");
    EXPECT_NEAR(stored.x, 0.214f, 0.001f);
    EXPECT_NEAR(stored.z, 0.214f, 0.001f);
    EXPECT_FLOAT_EQ(stored.w, 0.5f);
    const ColorRGBAf readBack = sheet.GetColor(sheet.FindVectorPropertyIndex(color));
    EXPECT_NEAR(readBack.r, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(readBack.a, 0.5f);

    // The colour flag sticks: a later set without it still converts.
    sheet.SetVector(color, Vector4f(0.5f, 0.5f, 0.5f, 1.0f), 0);
    EXPECT_NEAR(VectorAt(sheet, "_Color").y, 0.214f, 0.001f);

    const FastPropertyName glow("_Glow");
    // A flagged float is converted as well. Values above 1 follow a plain power curve, so 2 is
    // stored as about 4.59 and comes back as 2.
    sheet.SetFloat(glow, kShaderPropFlagColor, 2.0f);
    const int32_t glowPosition = sheet.FindFloatPropertyIndex(glow);
    EXPECT_FLOAT_EQ(*sheet.GetValueAtOffset<float>(sheet.GetDataOffset(glowPosition)), powf(2.0f, 2.2f));
    EXPECT_NEAR(sheet.GetFloat(glowPosition), 2.0f, 1e-4f);
    // Passes no flag, yet the value is converted because the property is already a colour.
    // Negative input takes the straight part of the curve, giving about -0.077, and GetColor's
    // float counterpart returns 0 for it.
    sheet.SetFloat(glow, 0, -1.0f);
    EXPECT_FLOAT_EQ(*sheet.GetValueAtOffset<float>(sheet.GetDataOffset(glowPosition)), -1.0f / 12.92f);
    EXPECT_FLOAT_EQ(sheet.GetFloat(glowPosition), 0.0f);

    // With gamma colour active, the same flag leaves the stored numbers as given.
    SetActiveColorSpace(kGammaColorSpace);
    sheet.SetVector(FastPropertyName("_GammaColor"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kShaderPropFlagColor);
    ExpectVector(VectorAt(sheet, "_GammaColor"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(ShaderPropertySheetTest, VectorComponentStartsFromStoredOrDefault)
{
    SetActiveColorSpace(kLinearColorSpace);
    const FastPropertyName tint("_Tint");
    // The property does not exist yet, so the other three components come from the default vector,
    // and they are stored without conversion.
    sheet.SetVectorComponent(tint, 3, Vector4f(0.5f, 1.0f, 0.0f, 0.0f), kShaderPropFlagColor, 0.25f);
    Vector4f stored = VectorAt(sheet, "_Tint");
    EXPECT_FLOAT_EQ(stored.x, 0.5f); // the alpha component converts nothing, the default neither
    EXPECT_FLOAT_EQ(stored.w, 0.25f);
    // The property exists now, so the default of nines is ignored. The flag from the first call
    // still applies and 0.5 becomes about 0.214, while y and w keep their stored values.
    sheet.SetVectorComponent(tint, 0, Vector4f(9, 9, 9, 9), 0, 0.5f);
    stored = VectorAt(sheet, "_Tint");
    EXPECT_NEAR(stored.x, 0.214f, 0.001f);
    EXPECT_FLOAT_EQ(stored.y, 1.0f);
    EXPECT_FLOAT_EQ(stored.w, 0.25f);
}

TEST_F(ShaderPropertySheetTest, ArraysAreCappedWithWarnings)
{
    LogCapture log;
    std::vector<Vector4f> values(1500, Vector4f(1, 2, 3, 4));
    const FastPropertyName big("_BigArray");
    // The cap shortens the array but does not refuse it: the first 1023 of the 1500 elements are
    // stored and a valid position is returned.
    const int32_t position = sheet.SetArray(big, kShaderPropVector, values.data(), 1500);
    ASSERT_GE(position, 0);
    EXPECT_EQ(sheet.GetArraySize(position), 1023);
    EXPECT_TRUE(log.Contains("Property (_BigArray) exceeds maximum allowed array size (1500). Cap to (1023)."));

    const FastPropertyName small("_SmallArray");
    std::vector<float> first(10, 1.0f);
    std::vector<float> second(1023, 2.0f);
    const int32_t smallPosition = sheet.SetArray(small, kShaderPropFloat, first.data(), 10);
    // The first write fixes an array's size. The longer write lands in the same place and stops
    // after ten elements, so it cannot run into the data of a neighbour.
    EXPECT_EQ(sheet.SetArray(small, kShaderPropFloat, second.data(), 1023), smallPosition);
    EXPECT_TRUE(log.Contains("Property (_SmallArray) exceeds previous array size (1023 vs 10). Cap to previous size."));
    EXPECT_EQ(sheet.GetArraySize(smallPosition), 10);
    const float* stored = sheet.GetValueAtOffset<float>(sheet.GetDataOffset(smallPosition));
    EXPECT_FLOAT_EQ(stored[9], 2.0f);

    // A count of zero adds no property at all, and the result is -1 in place of a position.
    EXPECT_EQ(sheet.SetArray(FastPropertyName("_Empty"), kShaderPropFloat, nullptr, 0), -1);
    EXPECT_FALSE(sheet.HasProperty(FastPropertyName("_Empty")));
    // A shorter write keeps the elements beyond it.
    sheet.SetArray(small, kShaderPropFloat, nullptr, 2);
    EXPECT_FLOAT_EQ(stored[1], 0.0f);
    EXPECT_FLOAT_EQ(stored[2], 2.0f);
}

TEST_F(ShaderPropertySheetTest, DataPastTheOffsetLimitIsRefused)
{
    LogCapture log;
    std::vector<Matrix4x4f> matrices(1023);
    int32_t added = 0;
    // Each array takes 65,472 bytes: the sixteenth would end past 1,048,575.
    for (int i = 0; i < 20; ++i)
    {
        if (sheet.SetArray(FastPropertyName(("_Matrices" + std::to_string(i)).c_str()), kShaderPropMatrix, matrices.data(), 1023) >= 0)
            ++added;
    }
    // Sixteen arrays take 16 * 65,472 = 1,047,552 bytes. The next, _Matrices16, would end at
    // 1,113,024 and is refused, as are the three after it.
    EXPECT_EQ(added, 16);
    EXPECT_LE(sheet.GetDataSize(), kShaderPropMaxDataSize);
    EXPECT_FALSE(sheet.HasProperty(FastPropertyName("_Matrices16")));
    EXPECT_TRUE(log.Contains("Property (_Matrices16) does not fit into the property sheet: its data would end at byte 1113024, past the "
                             "limit of 1048575 bytes."));
    // 960 more bytes leave 63: a matrix setter is refused and does nothing.
    EXPECT_GE(sheet.SetArray(FastPropertyName("_Fill"), kShaderPropMatrix, matrices.data(), 15), 0);
    EXPECT_EQ(sheet.GetDataSize(), 1048512u);
    sheet.SetMatrix(FastPropertyName("_OneMore"), matrices[0], 0);
    EXPECT_FALSE(sheet.HasProperty(FastPropertyName("_OneMore")));
    // A refusal does not close the sheet: four bytes still fit into the 63 that are left.
    sheet.SetFloat(FastPropertyName("_StillFits"), 0, 1.0f);
    EXPECT_TRUE(sheet.HasProperty(FastPropertyName("_StillFits")));
    // Sixteen matrix arrays, _Fill and _StillFits; the refused names left no entry behind.
    EXPECT_EQ(sheet.GetPropertyCount(), 18);
    // Checks that even offsets close to the limit come back from the descriptors as places inside
    // the data.
    for (int32_t p = 0; p < sheet.GetPropertyCount(); ++p)
        EXPECT_LT(static_cast<size_t>(sheet.GetDataOffset(p)), sheet.GetDataSize());
}

TEST_F(ShaderPropertySheetTest, ScaleAndOffsetSnapWithinOneMillionth)
{
    const TexturePropertyNames names{FastPropertyName("_MainTex")};
    // Each value is at most about half a millionth from 1 or 0, so the stored vector must be
    // exact. This is why the checks below use EXPECT_EQ and not a comparison with tolerance.
    const float nearOne[2] = {1.0000005f, 1.0f};
    const float offset[2] = {0.0000005f, -0.0000005f};
    sheet.SetTextureScaleAndOffset(names, nearOne, offset);
    const Vector4f snapped = VectorAt(sheet, "_MainTex_ST");
    EXPECT_EQ(snapped.x, 1.0f);
    EXPECT_EQ(snapped.y, 1.0f);
    EXPECT_EQ(snapped.z, 0.0f);
    EXPECT_EQ(snapped.w, 0.0f);

    // The two scale values snap together or not at all: 1.1 is too far from 1, so its neighbour
    // 1.0000005 stays as it is. The offset is judged separately and still becomes 0.
    const float apart[2] = {1.0000005f, 1.1f};
    sheet.SetTextureScaleAndOffset(names, apart, offset);
    const Vector4f kept = VectorAt(sheet, "_MainTex_ST");
    EXPECT_EQ(kept.x, 1.0000005f);
    EXPECT_EQ(kept.y, 1.1f);

    // Component 2 is the x offset. The other three keep their stored values, and the scale that
    // was not snapped before is not snapped now.
    sheet.SetTextureScaleOrOffsetComponent(names, 2, 0.25f);
    ExpectVector(VectorAt(sheet, "_MainTex_ST"), Vector4f(1.0000005f, 1.1f, 0.25f, 0.0f));
}

TEST_F(ShaderPropertySheetTest, DimensionMismatchIsLoggedAndStored)
{
    LogCapture log;
    TexturePropertyDefault declared;
    declared.dimension = kTexDim2D;
    declared.defaultTextureName = "white";
    const TexturePropertyNames names{FastPropertyName("_Detail")};
    // Declares the property as 2D before a texture is set, which gives the setter something to
    // compare with.
    const int32_t offset = sheet.AddTextureProperty(names, &declared);
    FakeSheetTexture volume;
    volume.dimension = kTexDim3D;
    // The mismatch is only reported. The texture is bound all the same, and the record takes its
    // id and its 3D dimension while keeping the default texture's name.
    sheet.SetTexture(names, &volume);
    EXPECT_TRUE(log.Contains("Error assigning 3D texture to 2D texture property '_Detail': Dimensions must match"));
    const TextureBindingRecord& record = sheet.GetTextureRecordAtOffset(offset);
    EXPECT_EQ(record.textureID, 7);
    EXPECT_EQ(record.dimension, kTexDim3D);
    EXPECT_EQ(record.defaultTextureName, ShaderPropertyIdFromName("white"));

    // 6 is the last dimension with a name; values on either side of the table give "Invalid" and
    // are not used as an index.
    EXPECT_STREQ(GetShaderTextureDimensionName(6), "cubearray");
    EXPECT_STREQ(GetShaderTextureDimensionName(7), "Invalid");
    EXPECT_STREQ(GetShaderTextureDimensionName(-1), "Invalid");
}

TEST_F(ShaderPropertySheetTest, FirstTextureSetCreatesThreeCompanions)
{
    FakeSheetTexture texture;
    texture.usage = 2;
    texture.colorSpace = 1;
    const TexturePropertyNames names{FastPropertyName("_MainTex")};
    sheet.SetTexture(names, &texture);
    // The texture itself and its three companion vectors.
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    for (const char* companion : {"_MainTex_ST", "_MainTex_TexelSize", "_MainTex_HDR"})
    {
        const int32_t position = sheet.FindVectorPropertyIndex(FastPropertyName(companion));
        ASSERT_GE(position, 0) << companion;
        EXPECT_TRUE(sheet.IsTextureCompanion(position));
    }
    ExpectVector(VectorAt(sheet, "_MainTex_ST"), Vector4f(1, 1, 0, 0));
    // Laid out as one over width, one over height, width and height.
    ExpectVector(VectorAt(sheet, "_MainTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    ExpectVector(VectorAt(sheet, "_MainTex_HDR"), GetTextureDecodeValues(2, false));

    SetActiveColorSpace(kLinearColorSpace);
    // Takes the alternate id and size. The decode values also change, because linear colour is
    // active by now and the texture's colour space value is 1.
    sheet.SetTextureAlternate(names, &texture);
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(names.texture)).textureID, 8);
    ExpectVector(VectorAt(sheet, "_MainTex_TexelSize"), Vector4f(1.0f / 64, 1.0f / 32, 128, 16));
    ExpectVector(VectorAt(sheet, "_MainTex_HDR"), GetTextureDecodeValues(2, true));

    // A null texture removes nothing. The record gets id 0 and the companions get neutral values,
    // so a shader that reads them still finds them.
    sheet.SetTexture(names, nullptr);
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(names.texture)).textureID, 0);
    ExpectVector(VectorAt(sheet, "_MainTex_TexelSize"), Vector4f(1, 1, 1, 1));
    ExpectVector(VectorAt(sheet, "_MainTex_HDR"), Vector4f(1, 1, 0, 0));
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
}

TEST_F(ShaderPropertySheetTest, GivenCompanionNamesAndBindings)
{
    TexturePropertyNames names{FastPropertyName("_Shadow")};
    // A companion name given by the caller is used as it is, and the name that would be derived
    // from the texture is not added beside it.
    names.texelSize = FastPropertyName("_ShadowTexel");
    ShaderTextureBinding binding;
    binding.textureID = 42;
    binding.dimension = kTexDimCube;
    binding.multisampled = 1;
    binding.texelSize = Vector4f(0.5f, 0.25f, 2, 4);
    sheet.SetTextureFromBinding(names, &binding);
    ExpectVector(VectorAt(sheet, "_ShadowTexel"), binding.texelSize);
    EXPECT_LT(sheet.FindVectorProperty(FastPropertyName("_Shadow_TexelSize")), 0);
    const TextureBindingRecord& record = sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(names.texture));
    EXPECT_EQ(record.textureID, 42);
    EXPECT_EQ(record.multisampled, 1);

    // Gives no dimension and no multisampling, so both go back to 2D and 0 and the cube binding
    // set before leaves no trace in them.
    sheet.SetTextureFromIdAndSize(names, 9, 256, 128, 1.0f / 256, 1.0f / 128);
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(names.texture)).dimension, kTexDim2D);
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(names.texture)).multisampled, 0);
    ExpectVector(VectorAt(sheet, "_ShadowTexel"), Vector4f(1.0f / 256, 1.0f / 128, 256, 128));

    sheet.SetTextureID(FastPropertyName("_Lut"), 5, kTexDim3D, 0);
    // _Shadow with its three vectors makes four, and _Lut adds just itself.
    EXPECT_EQ(sheet.GetPropertyCount(), 5); // no companions for a bare id
    sheet.SetTextureID(FastPropertyName("_Other"), 5, kTexDim2D, 0);
    // Goes by id and not by name: _Lut held 5 and now reads 0, while _Shadow holds 9 and is left
    // alone.
    sheet.ClearTextureReferences(5);
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(FastPropertyName("_Lut"))).textureID, 0);
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(FastPropertyName("_Other"))).dimension, kTexDim2D);
    EXPECT_EQ(sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(names.texture)).textureID, 9);
}

TEST_F(ShaderPropertySheetTest, CopyTextureFromTakesBindingAndCompanions)
{
    const TexturePropertyNames names{FastPropertyName("_MainTex")};
    ShaderPropertySheet source(kMemShader);
    FakeSheetTexture texture;
    source.SetTexture(names, &texture);
    const float scale[2] = {2, 3};
    const float offset[2] = {0.5f, 0};
    source.SetTextureScaleAndOffset(names, scale, offset);

    // Makes the two sheets differ in layout, so that vectors start at 1 here and at 0 in the
    // source. An index copied unchanged could not be relied on.
    sheet.SetFloat(FastPropertyName("_Before"), 0, 1.0f);
    sheet.CopyTextureFrom(source, names);
    const TextureBindingRecord& record = sheet.GetTextureRecordAtOffset(sheet.FindTextureProperty(names.texture));
    EXPECT_EQ(record.textureID, 7);
    // The copied record does not take over the source's index for its scale and offset vector. The
    // vector itself is copied by name and marked as a companion.
    EXPECT_EQ(record.scaleOffsetIndex, -1);
    ExpectVector(VectorAt(sheet, "_MainTex_ST"), Vector4f(2, 3, 0.5f, 0));
    EXPECT_TRUE(sheet.IsTextureCompanion(sheet.FindVectorPropertyIndex(FastPropertyName("_MainTex_ST"))));

    // A later setter links the copied companion instead of adding another.
    sheet.SetTexture(names, nullptr);
    // _Before, the texture and its three companions.
    EXPECT_EQ(sheet.GetPropertyCount(), 5);

    // A source without the texture changes nothing.
    ShaderPropertySheet empty(kMemShader);
    sheet.CopyTextureFrom(empty, TexturePropertyNames{FastPropertyName("_Missing")});
    EXPECT_EQ(sheet.GetPropertyCount(), 5);
}

// Puts in a float, a colour, a matrix, a vector array, a texture with its companions and a buffer.
// Names, order and values are fixed, so two sheets filled here have the same layout and the same
// content.
void FillSheet(ShaderPropertySheet& sheet)
{
    sheet.SetFloat(FastPropertyName("_Glossiness"), 0, 0.75f);
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(1, 0.5f, 0.25f, 1), kShaderPropFlagColor);
    Matrix4x4f matrix;
    // Sixteen different numbers, so an element copied to the wrong place shows up.
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    sheet.SetMatrix(FastPropertyName("_Transform"), matrix, 0);
    std::vector<Vector4f> array(5, Vector4f(3, 3, 3, 3));
    sheet.SetArray(FastPropertyName("_Points"), kShaderPropVector, array.data(), 5);
    FakeSheetTexture texture;
    sheet.SetTexture(TexturePropertyNames{FastPropertyName("_MainTex")}, &texture);
    sheet.SetBuffer(FastPropertyName("_Buffer"), 12, 0);
}

TEST_F(ShaderPropertySheetTest, HashesFollowContent)
{
    sheet.ComputeHash();
    // An empty sheet hashes to 0, which is also the value that Clear leaves.
    EXPECT_EQ(sheet.GetHash(), 0u);
    EXPECT_EQ(sheet.GetLayoutHash(), 0u);

    ShaderPropertySheet other(kMemShader);
    FillSheet(sheet);
    FillSheet(other);
    sheet.ComputeHash();
    other.ComputeHash();
    EXPECT_NE(sheet.GetHash(), 0u);
    EXPECT_EQ(sheet.GetHash(), other.GetHash());
    EXPECT_EQ(sheet.GetLayoutHash(), other.GetLayoutHash());

    // Changes a value but no name, kind or place. The content hash must follow, while the layout
    // hash must stay the same.
    other.SetFloat(FastPropertyName("_Glossiness"), 0, 0.5f);
    other.ComputeHash();
    EXPECT_NE(sheet.GetHash(), other.GetHash());
    EXPECT_EQ(sheet.GetLayoutHash(), other.GetLayoutHash());
}

TEST_F(ShaderPropertySheetTest, FlattenedFormRoundTrips)
{
    FillSheet(sheet);
    sheet.ComputeHash();
    const size_t size = sheet.GetFlattenedSize();
    // The data, eight bytes for each property and a fixed part of 32 bytes.
    EXPECT_EQ(size, sheet.GetDataSize() + 8 * static_cast<size_t>(sheet.GetPropertyCount()) + 32);
    std::vector<uint8_t> flat(size);
    sheet.WriteFlattened(flat.data());
    // The flat form begins with six bounds between the kinds. The last one is the end of the last
    // kind and so equals the number of properties.
    int32_t bounds[6];
    std::memcpy(bounds, flat.data(), sizeof(bounds));
    EXPECT_EQ(bounds[5], sheet.GetPropertyCount());

    ShaderPropertySheet copy(kMemShader);
    ASSERT_TRUE(copy.ReadFlattened(flat.data(), size));
    for (int32_t kind = 0; kind < kShaderPropKindCount; ++kind)
        EXPECT_EQ(copy.GetKindBegin(static_cast<ShaderPropertyKind>(kind)), sheet.GetKindBegin(static_cast<ShaderPropertyKind>(kind)));
    EXPECT_EQ(copy.GetPropertyCount(), sheet.GetPropertyCount());
    ASSERT_EQ(copy.GetDataSize(), sheet.GetDataSize());
    EXPECT_EQ(std::memcmp(copy.GetData(), sheet.GetData(), sheet.GetDataSize()), 0);
    for (int32_t p = 0; p < sheet.GetPropertyCount(); ++p)
    {
        EXPECT_EQ(copy.GetName(p), sheet.GetName(p));
        EXPECT_EQ(copy.GetDescriptor(p), sheet.GetDescriptor(p));
    }
    // ComputeHash is not called on the copy, so reading the flat form has to supply both hashes.
    EXPECT_EQ(copy.GetHash(), sheet.GetHash());
    EXPECT_EQ(copy.GetLayoutHash(), sheet.GetLayoutHash());
    std::vector<uint8_t> again(copy.GetFlattenedSize());
    copy.WriteFlattened(again.data());
    EXPECT_EQ(again, flat);

    LogCapture log;
    // One byte short of the fixed part, so the read is refused. The sheet was full before and ends
    // up empty, not with its old content.
    EXPECT_FALSE(copy.ReadFlattened(flat.data(), 31));
    EXPECT_EQ(copy.GetPropertyCount(), 0);
}

TEST_F(ShaderPropertySheetTest, CopiesAndClearKeepTheFlag)
{
    FillSheet(sheet);
    sheet.ComputeHash();
    ShaderPropertySheet* copy = ShaderPropertySheet::Create(kMemShader);
    EXPECT_EQ(copy->GetRefCount(), 1);
    copy->CopyFrom(sheet);
    EXPECT_EQ(copy->GetHash(), sheet.GetHash());
    EXPECT_EQ(copy->GetFlag(), 1);
    // Back to the single reference from Create, so the sheet is still alive for the checks below.
    // The Release at the end gives up that last one.
    copy->AddRef();
    copy->Release();
    copy->Clear(false);
    EXPECT_EQ(copy->GetPropertyCount(), 0);
    EXPECT_EQ(copy->GetHash(), 0u);
    EXPECT_EQ(copy->GetFlag(), 1);
    // Clearing without keeping the memory also gives up the allocated arrays.
    EXPECT_FALSE(copy->HasDynamicData());
    copy->Release();
}
// A copy of the values between two sheets of one layout, compared or known,
// gives every byte of the source's data and its hashes, whatever
// the data's size is against the sixteen-byte pieces the copy moves.
TEST_F(ShaderPropertySheetTest, ValuesCopiedBetweenSheetsOfOneLayoutAreEveryByteOfTheSourceWhateverTheSize)
{
    struct Copy
    {
        const char* way;
        void (*copy)(ShaderPropertySheet& to, const ShaderPropertySheet& from);
    };
    // The first way checks for itself whether the layouts agree; the second takes the caller's
    // word for it, so it must be given sheets of one layout.
    const Copy ways[] = {
        {"compared", [](ShaderPropertySheet& to, const ShaderPropertySheet& from) { to.CopyValuesFrom(from); }},
        {"known", [](ShaderPropertySheet& to, const ShaderPropertySheet& from) { to.CopyValuesOfSameLayoutFrom(from); }},
    };
    for (const Copy& way : ways)
    {
        // Data sizes run from 4 to 104 bytes: 4 floats are exactly one piece of sixteen, 5 leave a
        // tail of 4 bytes, and 26 are six pieces and a tail of 8.
        for (int32_t floats : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 26})
        {
            ShaderPropertySheet from(kMemShader);
            ShaderPropertySheet to(kMemShader);
            for (int32_t i = 0; i < floats; ++i)
            {
                const FastPropertyName name(Format("_Value%d", i).c_str());
                from.SetFloat(name, 0, static_cast<float>(i + 1));
                // The target starts with -1 everywhere, a value the source never holds, so a float
                // that was skipped is noticed.
                to.SetFloat(name, 0, -1.0f);
            }
            from.ComputeHash();
            // Taken after the floats were added, because adding drops the stamp. Copying values
            // moves nothing and must leave it standing.
            const uint64_t stamp = to.StampPlaces();
            way.copy(to, from);
            ASSERT_EQ(to.GetDataSize(), static_cast<size_t>(floats) * 4) << way.way << ", " << floats;
            EXPECT_EQ(std::memcmp(to.GetData(), from.GetData(), from.GetDataSize()), 0) << way.way << ", " << floats << " floats";
            EXPECT_EQ(to.GetHash(), from.GetHash()) << way.way << ", " << floats;
            EXPECT_EQ(to.GetLayoutHash(), from.GetLayoutHash()) << way.way << ", " << floats;
            EXPECT_EQ(to.GetPlacesStamp(), stamp) << way.way << ", " << floats;
        }
    }
}

// A writer keeps a pointer to a value while the sheet's places stamp stands:
// every change that can move a value, its buffer or its colour flag drops the
// stamp, and value writes keep it.
TEST_F(ShaderPropertySheetTest, ThePlacesStampStandsThroughValueWritesAndDropsAtEveryChangeOfWhereValuesAre)
{
    const FastPropertyName glossiness("_Glossiness");
    const FastPropertyName color("_Color");
    ShaderPropertySheet sameLayout(kMemShader);
    FillSheet(sameLayout);
    ShaderPropertySheet otherLayout(kMemShader);
    // Puts one more float in front, so that names and places differ from those of the sheets
    // FillSheet alone has filled.
    otherLayout.SetFloat(FastPropertyName("_First"), 0, 1.0f);
    FillSheet(otherLayout);
    struct Case
    {
        const char* change;
        // Some of the changes capture the sheets and names above, which a plain function pointer
        // could not do.
        std::function<void(ShaderPropertySheet&)> apply;
        bool stands;
    };
    const Case cases[] = {
        {"a float written", [&](ShaderPropertySheet& s) { s.SetFloat(glossiness, 0, 0.25f); }, true},
        {"a colour written", [&](ShaderPropertySheet& s) { s.SetVector(color, Vector4f(0, 1, 0, 1), kShaderPropFlagColor); }, true},
        {"a vector written at its position", [&](ShaderPropertySheet& s) { s.SetVectorAt(s.FindVectorPropertyIndex(color), Vector4f(1, 1, 1, 1)); },
         true},
        {"values copied from a sheet of the same layout", [&](ShaderPropertySheet& s) { s.CopyValuesFrom(sameLayout); }, true},
        {"values copied from a sheet known to be of the same layout",
         [&](ShaderPropertySheet& s) { s.CopyValuesOfSameLayoutFrom(sameLayout); }, true},
        {"a property added", [&](ShaderPropertySheet& s) { s.SetFloat(FastPropertyName("_Added"), 0, 1.0f); }, false},
        {"a float made a colour", [&](ShaderPropertySheet& s) { s.SetFloat(glossiness, kShaderPropFlagColor, 0.5f); }, false},
        {"a vector made a colour",
         [&](ShaderPropertySheet& s) { s.SetVector(FastPropertyName("_Points"), Vector4f(1, 1, 1, 1), kShaderPropFlagColor); }, false},
        {"a vector component made a colour",
         [&](ShaderPropertySheet& s) { s.SetVectorComponent(FastPropertyName("_Points"), 0, Vector4f(0, 0, 0, 0), kShaderPropFlagColor, 1.0f); },
         false},
        {"a vector made a texture's companion",
         [&](ShaderPropertySheet& s) {
             s.SetVector(FastPropertyName("_OtherTex_ST"), Vector4f(1, 1, 0, 0), 0);
             s.SetTextureID(FastPropertyName("_OtherTex"), 9, kTexDim2D, 0);
             // The two setters above add properties and so drop the stamp themselves. Stamping
             // again leaves the last call as the one change that can drop it, by linking the
             // existing vector to the texture.
             s.StampPlaces();
             const float scale[2] = {2, 2};
             const float offset[2] = {0, 0};
             s.SetTextureScaleAndOffset(TexturePropertyNames{FastPropertyName("_OtherTex")}, scale, offset);
         },
         false},
        {"a texture's companions copied",
         [&](ShaderPropertySheet& s) {
             ShaderPropertySheet source(kMemShader);
             FakeSheetTexture texture;
             source.SetTexture(TexturePropertyNames{FastPropertyName("_MainTex")}, &texture);
             const float scale[2] = {2, 2};
             const float offset[2] = {0, 0};
             source.SetTextureScaleAndOffset(TexturePropertyNames{FastPropertyName("_MainTex")}, scale, offset);
             // The subject already has _MainTex and its vectors from FillSheet, so no property is
             // added. The copy drops the stamp all the same.
             s.CopyTextureFrom(source, TexturePropertyNames{FastPropertyName("_MainTex")});
         },
         false},
        {"another sheet copied", [&](ShaderPropertySheet& s) { s.CopyFrom(sameLayout); }, false},
        {"values copied from a sheet of another layout", [&](ShaderPropertySheet& s) { s.CopyValuesFrom(otherLayout); }, false},
        {"another sheet copied into storage",
         [&](ShaderPropertySheet& s) {
             // Static, because the sheet's arrays lie in this memory after the call and the sheet
             // outlives the lambda.
             alignas(16) static uint8_t storage[4096];
             // On failure this leaves only the lambda, before anything is copied into storage that
             // is too small.
             ASSERT_LE(sameLayout.GetArrayStorageSize(), sizeof(storage));
             s.CopyFromIntoStorage(sameLayout, storage);
         },
         false},
        {"cleared keeping memory", [&](ShaderPropertySheet& s) { s.Clear(true); }, false},
        {"cleared", [&](ShaderPropertySheet& s) { s.Clear(false); }, false},
        {"data reserved", [&](ShaderPropertySheet& s) { s.ReserveData(1 << 16); }, false},
        {"a flat form read",
         [&](ShaderPropertySheet& s) {
             std::vector<uint8_t> flat(sameLayout.GetFlattenedSize());
             sameLayout.WriteFlattened(flat.data());
             ASSERT_TRUE(s.ReadFlattened(flat.data(), flat.size()));
         },
         false},
    };
    for (const Case& c : cases)
    {
        // A new sheet for each case, so that one change cannot hide the effect of the next.
        ShaderPropertySheet subject(kMemShader);
        FillSheet(subject);
        // Zero means that a sheet has no stamp, so a real one must differ from it. Stamps grow,
        // and an old number therefore cannot match again after a drop.
        const uint64_t stamp = subject.StampPlaces();
        ASSERT_NE(stamp, 0u);
        c.apply(subject);
        EXPECT_EQ(subject.GetPlacesStamp(), c.stands ? stamp : 0u) << c.change;
        // A stamp given again is one no sheet had.
        EXPECT_TRUE(c.stands || subject.StampPlaces() > stamp) << c.change;
    }

    // A copy made from a stamped sheet has no stamp; a deferred sheet's
    // additions drop its sheet's, reserved and placed.
    ShaderPropertySheet stamped(kMemShader);
    FillSheet(stamped);
    stamped.StampPlaces();
    // The copy has arrays of its own, so pointers into the stamped sheet say nothing about it and
    // the stamp must not come along.
    ShaderPropertySheet copy(stamped, kMemShader);
    EXPECT_EQ(copy.GetPlacesStamp(), 0u);
    DeferredPropertySheet deferred(kMemShader);
    deferred.GetSheet().SetFloat(glossiness, 0, 0.5f);
    deferred.GetSheet().StampPlaces();
    // Reserving already drops the stamp, before the value has been placed in the sheet.
    ASSERT_NE(deferred.Reserve(FastPropertyName("_Later"), kShaderPropVector, false), nullptr);
    EXPECT_EQ(deferred.GetSheet().GetPlacesStamp(), 0u) << "reserved";
    // Stamped again so that the drop seen after FlushPending comes from placing the value and not
    // from the reservation.
    deferred.GetSheet().StampPlaces();
    deferred.FlushPending();
    EXPECT_EQ(deferred.GetSheet().GetPlacesStamp(), 0u) << "placed";
}

} // namespace
