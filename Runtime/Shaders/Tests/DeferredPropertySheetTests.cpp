/*
 * Checks that values reserved on a deferred sheet wait in a pending list until a flush merges them
 * into the ordinary sheet, where the properties of one kind fill one contiguous index range. Each
 * test gets its own deferred sheet: Put writes a float into the bytes Reserve hands out, and
 * FirstFloatOf reads it back by name and kind through the sheet's data offset. A newly reserved
 * name can be read back that way only after the flush.
 */
#include <cstring>

#include "Runtime/Shaders/DeferredPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
class DeferredPropertySheetTest : public ShaderRegistriesTest
{
protected:
    static void Put(uint8_t* data, float first)
    {
        // A fatal assertion returns from Put alone: a null pointer fails the test before the copy,
        // but the test body carries on.
        ASSERT_NE(nullptr, data);
        std::memcpy(data, &first, sizeof(first));
    }
    float FirstFloatOf(const char* name, ShaderPropertyKind kind) const
    {
        const ShaderPropertySheet& sheet = deferred.GetSheet();
        const int32_t position = sheet.FindPropertyIndex(FastPropertyName(name), kind);
        EXPECT_GE(position, 0) << name;
        // A missing name yields -1, which no test stores, so the caller's comparison fails too and
        // no offset is taken from a negative index.
        return position < 0 ? -1.0f : *sheet.GetValueAtOffset<float>(sheet.GetDataOffset(position));
    }
    DeferredPropertySheet deferred{kMemShader};
};

TEST_F(DeferredPropertySheetTest, FlushPlacesPendingAdditionsAtTheEndsOfTheirKinds)
{
    ShaderPropertySheet& sheet = deferred.GetSheet();
    sheet.SetFloat(FastPropertyName("_F0"), 0, 1.0f);
    sheet.SetVector(FastPropertyName("_V0"), Vector4f(2, 0, 0, 0), 0);
    sheet.SetVector(FastPropertyName("_V1"), Vector4f(3, 0, 0, 0), 0);
    sheet.SetMatrix(FastPropertyName("_M0"), Matrix4x4f::identity, 0);
    // A float is reserved between two vectors, so the flush has to group by kind: _V2 and _V3 must
    // end up adjacent.
    Put(deferred.Reserve(FastPropertyName("_V2"), kShaderPropVector, false), 4.0f);
    Put(deferred.Reserve(FastPropertyName("_F1"), kShaderPropFloat, false), 5.0f);
    // The true flag marks the value as a colour, which IsColor confirms after the flush.
    Put(deferred.Reserve(FastPropertyName("_V3"), kShaderPropVector, true), 6.0f);
    // Reserved again: the same pending bytes, nothing appended.
    EXPECT_EQ(3u, deferred.GetPending().size());
    Put(deferred.Reserve(FastPropertyName("_V2"), kShaderPropVector, false), 4.5f);
    EXPECT_EQ(3u, deferred.GetPending().size());
    // Still one float, two vectors and one matrix: pending values do not count in the sheet.
    EXPECT_EQ(4, sheet.GetPropertyCount());

    deferred.FlushPending();
    EXPECT_TRUE(deferred.GetPending().empty());
    EXPECT_EQ(2, sheet.GetKindEnd(kShaderPropFloat) - sheet.GetKindBegin(kShaderPropFloat));
    EXPECT_EQ(4, sheet.GetKindEnd(kShaderPropVector) - sheet.GetKindBegin(kShaderPropVector));
    EXPECT_EQ(1, sheet.GetKindEnd(kShaderPropMatrix) - sheet.GetKindBegin(kShaderPropMatrix));
    const char* vectors[] = {"_V0", "_V1", "_V2", "_V3"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(FastPropertyName(vectors[i]), sheet.GetName(sheet.GetKindBegin(kShaderPropVector) + i)) << i;
    EXPECT_EQ(1.0f, FirstFloatOf("_F0", kShaderPropFloat));
    EXPECT_EQ(5.0f, FirstFloatOf("_F1", kShaderPropFloat));
    EXPECT_EQ(2.0f, FirstFloatOf("_V0", kShaderPropVector));
    EXPECT_EQ(3.0f, FirstFloatOf("_V1", kShaderPropVector));
    // The second write to the pending bytes replaced 4.0.
    EXPECT_EQ(4.5f, FirstFloatOf("_V2", kShaderPropVector));
    EXPECT_EQ(6.0f, FirstFloatOf("_V3", kShaderPropVector));
    EXPECT_EQ(1.0f, FirstFloatOf("_M0", kShaderPropMatrix));
    EXPECT_TRUE(sheet.IsColor(sheet.FindPropertyIndex(FastPropertyName("_V3"), kShaderPropVector)));
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
        EXPECT_EQ(1, sheet.GetArraySize(i));

    // An empty flush changes nothing; a reserve of a flushed name is the sheet's.
    deferred.FlushPending();
    EXPECT_EQ(7, sheet.GetPropertyCount());
    // The name now lives in the sheet, so the write shows at once without another flush.
    Put(deferred.Reserve(FastPropertyName("_F1"), kShaderPropFloat, false), 8.0f);
    EXPECT_TRUE(deferred.GetPending().empty());
    EXPECT_EQ(8.0f, FirstFloatOf("_F1", kShaderPropFloat));
}

TEST_F(DeferredPropertySheetTest, PendingLookupsKeepKindsApartAndTexturesAreNeverDeferred)
{
    EXPECT_EQ(-1, deferred.FindPending(FastPropertyName("X").index, kShaderPropVector));
    ASSERT_NE(nullptr, deferred.Reserve(FastPropertyName("X"), kShaderPropVector, false));
    EXPECT_EQ(0, deferred.FindPending(FastPropertyName("X").index, kShaderPropVector));
    // Pending entries match on name and kind together, so the vector X is not found as a float.
    EXPECT_EQ(-1, deferred.FindPending(FastPropertyName("X").index, kShaderPropFloat));
    EXPECT_EQ(nullptr, deferred.Reserve(FastPropertyName("_Tex"), kShaderPropTexture, false));
    EXPECT_EQ(nullptr, deferred.Reserve(FastPropertyName("_Buf"), kShaderPropBuffer, false));
    EXPECT_EQ(1u, deferred.GetPending().size());
}
} // namespace
