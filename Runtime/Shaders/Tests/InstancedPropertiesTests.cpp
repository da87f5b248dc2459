/*
 * Follows instanced shader properties from their declaration to the bytes of an instance buffer.
 * Members are inserted into an ordered entry list, built-in members that lie next to each other
 * are detected as groups, and a fill then copies each instance's value from the instancing sheet,
 * supplied coefficients, the material or a default. The first fixture holds the entry list; the
 * second adds a material, an instancing sheet and a buffer filled with a marker byte, so that
 * untouched memory can be recognised. Entries must be added before a fill, because the group bits
 * are computed from them.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/InstancedProperties.h"
#include "Runtime/Shaders/InstancedPropertyFillFromSheet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
int32_t Id(const char* name)
{
    return FastPropertyName(name).index;
}

class InstancedPropertiesTest : public ShaderRegistriesTest
{
protected:
    // The built-in members are registered on top of the base set-up, so that inserting a name such
    // as velto_SHArArray can recognise it.
    void SetUp() override
    {
        ShaderRegistriesTest::SetUp();
        RegisterBuiltinInstancedProperties();
    }
    // Adds a member: float (code 0) unless given.
    InstancedPropertyEntry* Add(const char* name, uint32_t offset, int32_t rows = 1, int32_t columns = 4, int32_t code = 0,
                                uint32_t stride = 0, uint32_t buffer = 0)
    {
        // Null means that the member was refused. A stride of 0 asks for the tightly packed size,
        // so three half components give a stride of 6.
        return InsertInstancedPropertyEntry(entries, Id(name), buffer, code, rows, columns, stride, offset);
    }
    // Kept sorted by buffer and then by offset, whatever the order of insertion.
    InstancedPropertyEntries entries;
};

TEST_F(InstancedPropertiesTest, ValueConversionFollowsTheMemberDataType)
{
    // Chosen at rounding limits. 65520 is halfway between the largest finite half, 65504, and
    // 65536, the next step. 1 + 2^-11 is halfway between 1 and 1 + 2^-10, the next half. The
    // negative value shows that integers are cut towards zero and not rounded down.
    const float values[] = {65520.0f, 1.0f + 0x1p-11f, -2.9f, 1.5f};
    uint16_t halves[4];
    WriteInstancedComponents(reinterpret_cast<uint8_t*>(halves), kInstancedDataHalf, values, 4);
    EXPECT_EQ(0x7C00u, halves[0]);                      // too large: infinity
    EXPECT_EQ(FloatToHalf(1.0f) + 1u, halves[1]);       // the tie rounds away from zero
    EXPECT_EQ(FloatToHalf(-2.9f), halves[2]);
    int32_t ints[4];
    WriteInstancedComponents(reinterpret_cast<uint8_t*>(ints), kInstancedDataInt, values, 4);
    EXPECT_EQ(-2, ints[2]);
    EXPECT_EQ(1, ints[3]);
    EXPECT_EQ(65520, ints[0]);
    // A plain C++ cast of these floats to int is undefined, so the conversion has to handle them
    // itself: NaN becomes 0 and values out of range stop at the nearest limit.
    const float extremes[] = {std::numeric_limits<float>::quiet_NaN(), 1e20f, -1e20f};
    WriteInstancedComponents(reinterpret_cast<uint8_t*>(ints), kInstancedDataInt, extremes, 3);
    EXPECT_EQ(0, ints[0]);
    EXPECT_EQ(INT32_MAX, ints[1]);
    EXPECT_EQ(INT32_MIN, ints[2]);
}

// Inserts members out of order and then compares the whole list. A second member at the same
// buffer and offset is refused, while the same offset in another buffer is accepted.
TEST_F(InstancedPropertiesTest, InsertionNamesBuiltinsKeepsOrderAndRefusesDuplicates)
{
    ASSERT_NE(nullptr, Add("velto_SpriteFlipArray", 32, 1, 2));
    const InstancedPropertyEntry* sh = Add("velto_SHArArray", 0);
    ASSERT_NE(nullptr, sh);
    // A built-in member is stored under its name without the Array ending, together with its index
    // in the built-in table. This is checked at once, as a later insertion ahead of it would move
    // the entry.
    EXPECT_EQ(Id("velto_SHAr"), sh->name);
    EXPECT_EQ(4, sh->builtinIndex);
    EXPECT_EQ(nullptr, Add("_Other", 0));                // same buffer and offset
    EXPECT_NE(nullptr, Add("_Other", 0, 1, 1, 0, 0, 1)); // another buffer
    EXPECT_EQ(nullptr, Add("_Bool", 48, 1, 1, 2));       // code 2 cannot be instanced
    ASSERT_NE(nullptr, Add("_Half", 16, 1, 3, 3));
    ASSERT_NE(nullptr, Add("_Int", 64, 1, 1, 5, 80));
    ASSERT_NE(nullptr, Add("_Mat", 96, 3, 4, 1));

    struct Expected
    {
        const char* name;
        uint8_t buffer;
        uint8_t builtin;
        InstancedDataType type;
        InstancedShape shape;
        uint8_t components;
        uint16_t offset;
        uint16_t stride;
    };
    // Listed in the sorted order. A built-in index of 255 means an ordinary property. Where no
    // stride was given it is components times component size: 4 * 4 = 16 for a float4, 3 * 2 = 6
    // for three halves and 12 * 4 = 48 for a 3 by 4 int matrix. _Int keeps the 80 it was given.
    const Expected expected[] = {
        {"velto_SHAr", 0, 4, kInstancedDataFloat, kInstancedShapeVector, 4, 0, 16},
        {"_Half", 0, 255, kInstancedDataHalf, kInstancedShapeVector, 3, 16, 6},
        {"velto_SpriteFlipArray", 0, 2, kInstancedDataFloat, kInstancedShapeVector, 2, 32, 8},
        {"_Int", 0, 255, kInstancedDataInt, kInstancedShapeScalar, 1, 64, 80},
        {"_Mat", 0, 255, kInstancedDataInt, kInstancedShapeMatrix, 12, 96, 48},
        {"_Other", 1, 255, kInstancedDataFloat, kInstancedShapeScalar, 1, 0, 4},
    };
    // Guards the loop below, which uses the same index for both arrays.
    ASSERT_EQ(std::size(expected), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(Id(expected[i].name), entries[i].name);
        EXPECT_EQ(expected[i].buffer, entries[i].bufferIndex);
        EXPECT_EQ(expected[i].builtin, entries[i].builtinIndex);
        EXPECT_EQ(expected[i].type, entries[i].GetDataType());
        EXPECT_EQ(expected[i].shape, entries[i].GetShape());
        EXPECT_EQ(expected[i].components, entries[i].componentCount);
        EXPECT_EQ(expected[i].offset, entries[i].offset);
        EXPECT_EQ(expected[i].stride, entries[i].stride);
    }
}

// The three members set bit 4 only if all are present, share a data type and follow each other
// without a gap, for example at offsets 0, 16 and 32. Otherwise the bit stays clear.
TEST_F(InstancedPropertiesTest, GroupsFormOnlyWhenMembersFollowEachOther)
{
    struct Case
    {
        uint32_t spacing;
        int32_t secondCode;
        bool all;
        uint32_t expected;
    };
    const Case cases[] = {
        {16, 0, true, 1u << 4}, // three float4 back to back
        {32, 0, true, 0},       // a gap between members
        {16, 3, true, 0},       // a member of another data type
        {16, 0, false, 0},      // the last member missing
    };
    for (const Case& c : cases)
    {
        // Without this the next case would be refused at offset 0, which the previous one already
        // occupies.
        entries.clear();
        Add("velto_SHArArray", 0, 1, 4, 0, 96);
        Add("velto_SHAgArray", c.spacing, 1, 4, c.secondCode, 96);
        if (c.all)
            Add("velto_SHAbArray", 2 * c.spacing, 1, 4, 0, 96);
        uint32_t bits = 0;
        DetectInstancedBuiltinGroups(entries.data(), entries.size(), bits);
        EXPECT_EQ(c.expected, bits) << c.spacing << " " << c.secondCode << " " << c.all;
    }
}

// The result names its source: 0 for the first sheet, 1 for the second and 2 for neither. The
// first sheet may be null and is then passed over.
TEST_F(InstancedPropertiesTest, ValuesAreFoundInTheFirstSheetThenTheSecond)
{
    ShaderPropertySheet first(kMemShader);
    ShaderPropertySheet second(kMemShader);
    first.SetFloat(FastPropertyName("_A"), 0, 1.0f);
    second.SetFloat(FastPropertyName("_A"), 0, 2.0f);
    second.SetVector(FastPropertyName("_B"), Vector4f(1, 2, 3, 4), 0);
    EXPECT_EQ(0, FindInstancedPropertyValue(Id("_A"), kInstancedShapeScalar, &first, second).where);
    EXPECT_EQ(1, FindInstancedPropertyValue(Id("_A"), kInstancedShapeScalar, nullptr, second).where);
    const InstancedPropertyValue b = FindInstancedPropertyValue(Id("_B"), kInstancedShapeVector, &first, second);
    EXPECT_EQ(1, b.where);
    EXPECT_EQ(4.0f, second.GetValueAtOffset<float>(b.offset)[3]);
    // The shape is part of the search: _B exists as a vector, so asking for a matrix finds nothing
    // and gives index -1 and offset 0.
    const InstancedPropertyValue none = FindInstancedPropertyValue(Id("_B"), kInstancedShapeMatrix, &first, second);
    EXPECT_EQ(2, none.where);
    EXPECT_EQ(-1, none.index);
    EXPECT_EQ(0, none.offset);
}

// A fill from a sheet into one buffer of 16 instances of 256 bytes.
class InstancedSheetFillTest : public InstancedPropertiesTest
{
protected:
    // One instance takes 256 bytes, which leaves room between the tested members and makes the
    // buffer 16 * 256 = 4096 bytes.
    static constexpr uint32_t kStride = 256;
    // The marker 0xAB is what the tests look for to prove that a byte was not written.
    InstancedSheetFillTest() : buffer(16 * kStride, 0xAB), material(kMemShader) {}

    void SetUp() override
    {
        InstancedPropertiesTest::SetUp();
        // Created on the heap because InstancingCustomData shares ownership of it by reference
        // count, unlike the material, which is only passed by reference.
        instances = ShaderPropertySheet::Create(kMemShader);
    }
    // The fixture's reference goes before the base class tears down what the sheets were created
    // with.
    void TearDown() override
    {
        instances->Release();
        InstancedPropertiesTest::TearDown();
    }

    // Computes the group bits anew for the current entries and then fills one chunk. The argument
    // first selects the source instance, but writing starts at element 0 of the buffer. Only one
    // buffer is passed, so the entries must use buffer index 0.
    void Fill(uint32_t first, uint32_t count, const InstancingCustomData& data)
    {
        uint32_t bits = 0;
        DetectInstancedBuiltinGroups(entries.data(), entries.size(), bits);
        uint8_t* buffers[1] = {buffer.data()};
        FillInstancedPropertiesFromSheet(entries.data(), entries.size(), bits, buffers, first, count, material, data);
    }
    // The element counts within the filled chunk, not within the sheet's arrays: after a fill from
    // instance 4, element 0 holds instance 4.
    const float* At(uint32_t element, uint32_t offset) const { return reinterpret_cast<const float*>(buffer.data() + element * kStride + offset); }

    std::vector<uint8_t> buffer;
    ShaderPropertySheet material;
    ShaderPropertySheet* instances = nullptr;
};

// The sheet has three colours for five instances. The choice is made per instance: 0 to 2 take the
// sheet's colour, 3 and 4 the material's.
TEST_F(InstancedSheetFillTest, ShortArraysFallBackToTheMaterialPerInstance)
{
    Add("_Color", 0, 1, 4, 0, kStride);
    const Vector4f colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    instances->SetArray(FastPropertyName("_Color"), kShaderPropVector, colors, 3);
    material.SetVector(FastPropertyName("_Color"), Vector4f(7, 7, 7, 7), 0);
    const InstancingCustomData data(instances, nullptr, nullptr, nullptr, 0);

    Fill(0, 5, data);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(0, std::memcmp(&colors[i], At(i, 0), 16)) << i;
    for (uint32_t i = 3; i < 5; ++i)
        EXPECT_EQ(7.0f, At(i, 0)[2]) << i;
    EXPECT_EQ(0xABu, buffer[5 * kStride]); // nothing past the chunk

    // Instances 3 to 7 all lie past the three colours, so each takes the material's value.
    Fill(3, 5, data);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(7.0f, At(i, 0)[0]) << i;
}

// With neither sheet nor material values, each member gets its built-in default: ones for probe
// occlusion and zeros for the rest.
TEST_F(InstancedSheetFillTest, FallbacksAreZerosButOnesForProbeOcclusion)
{
    Add("velto_ProbesOcclusionArray", 0, 1, 4, 0, kStride);
    Add("_Missing", 16, 1, 4, 3, kStride);
    Add("velto_ObjectToWorldArray", 32, 4, 4, 0, kStride);
    Add("velto_WorldToObjectArray", 96, 4, 4, 0, kStride);
    // The warm-up fill: default data, empty material, one instance.
    Fill(0, 1, InstancingCustomData());
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(1.0f, At(0, 0)[c]);
    // Four halves take 8 bytes, so reading two floats covers them all.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(0.0f, At(0, 16)[c]); // four halves
    // Covers both matrices at once: 32 floats are the 128 bytes from offset 32 up to 160.
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(0.0f, At(0, 32)[c]) << c;
}

// Ten matrices serve sixteen instances, and the inverse is computed during the fill. Instances 10
// to 15 must get zero matrices and not the material's identity. The loop runs the merged group
// path and the member by member path, which have to give the same bytes.
TEST_F(InstancedSheetFillTest, WorldMatricesComeFromTheSheetOnly)
{
    Add("velto_ObjectToWorldArray", 0, 4, 4, 0, kStride);
    Add("velto_WorldToObjectArray", 64, 4, 4, 0, kStride);
    std::vector<Matrix4x4f> matrices(10);
    for (size_t i = 0; i < matrices.size(); ++i)
    {
        matrices[i].SetTranslate(Vector3f(static_cast<float>(i), 2, 3));
    }
    // The determinant is 1e-13 and its square 1e-26, so the matrix counts as singular and its
    // inverse must be all zeros.
    Matrix4x4f flat = Matrix4x4f::identity;
    flat(2, 2) = 1e-13f; // squared determinant below 1e-25
    matrices[4] = flat;
    instances->SetArray(FastPropertyName("velto_ObjectToWorldArray"), kShaderPropMatrix, matrices.data(), 10);
    material.SetMatrix(FastPropertyName("velto_ObjectToWorldArray"), Matrix4x4f::identity, 0);

    uint32_t bits = 0;
    DetectInstancedBuiltinGroups(entries.data(), entries.size(), bits);
    // Without this bit the merged pass below would take the same path as the other one and prove
    // nothing.
    ASSERT_EQ(1u << 14, bits);
    for (const bool merged : {true, false})
    {
        // Restores the marker, so the second pass cannot succeed on bytes left by the first.
        std::fill(buffer.begin(), buffer.end(), uint8_t{0xAB});
        uint8_t* buffers[1] = {buffer.data()};
        // Called directly because the Fill helper always passes the detected bits, while this test
        // also has to pass 0.
        FillInstancedPropertiesFromSheet(entries.data(), entries.size(), merged ? bits : 0, buffers, 0, 16, material,
                                         InstancingCustomData(instances, nullptr, nullptr, nullptr, 0));
        for (uint32_t i = 0; i < 16; ++i)
        {
            SCOPED_TRACE(i);
            Matrix4x4f inverse = Matrix4x4f::zero;
            if (i < 10)
                Matrix4x4f::InvertAffine(matrices[i], inverse);
            const Matrix4x4f& world = i < 10 ? matrices[i] : Matrix4x4f::zero;
            EXPECT_EQ(0, std::memcmp(world.GetPtr(), At(i, 0), 64));
            EXPECT_EQ(0, std::memcmp(inverse.GetPtr(), At(i, 64), 64));
        }
        // States the singular case as plain zeros, since the comparison above relies on
        // InvertAffine for its expected value.
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(0.0f, At(4, 64)[c]);
    }
    // Without a sheet every instance gets zero matrices.
    Fill(0, 2, InstancingCustomData());
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(0.0f, At(1, 0)[c]);
}

// The coefficients come in two sets that can be supplied separately: three first-order vectors and
// four second-order ones. A supplied set is the same for every instance and takes precedence over
// the sheet; a set that is not supplied is still read from the sheet per instance.
TEST_F(InstancedSheetFillTest, SuppliedCoefficientsReachEveryInstance)
{
    const char* names[] = {"velto_SHArArray", "velto_SHAgArray", "velto_SHAbArray", "velto_SHBrArray",
                           "velto_SHBgArray", "velto_SHBbArray", "velto_SHCArray"};
    for (uint32_t i = 0; i < 7; ++i)
        Add(names[i], 16 * i, 1, 4, 0, kStride);
    const Vector4f first[3] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    const Vector4f second[4] = {{4, 4, 4, 4}, {5, 5, 5, 5}, {6, 6, 6, 6}, {7, 7, 7, 7}};
    const Vector4f fromSheet[2] = {{40, 41, 42, 43}, {50, 51, 52, 53}};
    instances->SetArray(FastPropertyName("velto_SHAr"), kShaderPropVector, fromSheet, 2);
    instances->SetArray(FastPropertyName("velto_SHBr"), kShaderPropVector, fromSheet, 2);

    // Only the second set is supplied, so rows 3 to 6 hold 4 to 7 in all three instances, and the
    // sheet's velto_SHBr is ignored.
    Fill(4, 3, InstancingCustomData(instances, nullptr, second, nullptr, 0));
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t row = 3; row < 7; ++row)
            EXPECT_EQ(static_cast<float>(row + 1), At(i, 16 * row)[2]) << i << " " << row;
    EXPECT_EQ(0.0f, At(0, 0)[0]); // first 4 is past the sheet's two elements

    Fill(0, 2, InstancingCustomData(instances, first, nullptr, nullptr, 0));
    EXPECT_EQ(1.0f, At(1, 0)[0]);
    EXPECT_EQ(3.0f, At(1, 32)[0]);
    EXPECT_EQ(51.0f, At(1, 48)[1]); // second order read from the sheet
}

// The last constructor argument, 2, picks the occlusion component that is written over the fourth
// component of velto_SHC. Instance 0 gets 0.3 instead of 4 and instance 1 gets 0.7 instead of 8;
// the other components stay as they were.
TEST_F(InstancedSheetFillTest, OcclusionChannelReplacesTheLastCoefficientComponent)
{
    Add("velto_SHCArray", 0, 1, 4, 0, kStride);
    const Vector4f shc[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    const Vector4f occlusion[2] = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}};
    instances->SetArray(FastPropertyName("velto_SHC"), kShaderPropVector, shc, 3);
    instances->SetArray(FastPropertyName("velto_ProbesOcclusion"), kShaderPropVector, occlusion, 2);
    Fill(0, 3, InstancingCustomData(instances, nullptr, nullptr, nullptr, 2));
    EXPECT_EQ(0.3f, At(0, 0)[3]);
    EXPECT_EQ(0.7f, At(1, 0)[3]);
    EXPECT_EQ(12.0f, At(2, 0)[3]); // past the occlusion array
    EXPECT_EQ(5.0f, At(1, 0)[0]);
}

// A member with a component count that the fill cannot handle is skipped with a warning, and its
// bytes keep their old contents. The warning comes once per member and not once per instance,
// hence three messages for two instances.
TEST_F(InstancedSheetFillTest, UnsupportedMembersAreReportedAndLeftAlone)
{
    Add("_Wide", 0, 1, 5, 0, kStride);  // 5 components
    Add("_Int8", 32, 2, 4, 1, kStride); // int with 8 components
    Add("_Big", 64, 8, 4, 0, kStride);  // 32 components
    LogCapture log;
    Fill(0, 2, InstancingCustomData());
    const std::vector<std::string> expected = {
        "Instancing: Ignore property '_Wide' because the data type is not supported. Values are undefined.",
        "Instancing: Ignore property '_Int8' because the data type is not supported. Values are undefined.",
        "Instancing: Unhandled property '_Big'. Values are undefined.",
    };
    EXPECT_EQ(expected, log.Messages());
    for (const auto& record : log.Records())
    {
        EXPECT_EQ(kLogModeScriptingWarning, record.mode);
        EXPECT_EQ(0, record.instanceID);
    }
    EXPECT_EQ(0xABu, buffer[0]);
    // The third member of the second instance: 256 + 64 bytes into the buffer.
    EXPECT_EQ(0xABu, buffer[kStride + 64]);

    // A fresh capture, so the three messages above do not count against the empty fill.
    LogCapture quiet;
    Fill(0, 0, InstancingCustomData()); // an empty chunk reads and writes nothing
    EXPECT_TRUE(quiet.Messages().empty());
}

// Copying adds a reference to the sheet, assigning releases the old sheet and takes the new one,
// and destruction gives it back. The count goes 1, 3, 4, 3 and returns to 1 at the end of the
// scope.
TEST_F(InstancedSheetFillTest, CustomDataHoldsOneReferencePerCopy)
{
    EXPECT_EQ(1, instances->GetRefCount());
    {
        InstancingCustomData data(instances, nullptr, nullptr, nullptr, 0);
        InstancingCustomData copy(data);
        EXPECT_EQ(3, instances->GetRefCount());
        // Holds no sheet yet, so the count rises to 4 only with the assignment below.
        InstancingCustomData other;
        other = copy;
        EXPECT_EQ(4, instances->GetRefCount());
        other = InstancingCustomData();
        EXPECT_EQ(3, instances->GetRefCount());
        // Bit 4 is the group of three coefficient members that the detection test finds. The world
        // matrix group, bit 14, is not in this set.
        EXPECT_EQ((1u << 2) | (1u << 12) | (1u << 4) | (1u << 7), data.unmergedGroupBits);
    }
    EXPECT_EQ(1, instances->GetRefCount());
}
} // namespace
