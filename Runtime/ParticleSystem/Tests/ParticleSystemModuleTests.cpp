/*
 * Checks how a particle module's fields are limited and defaulted as they pass through the
 * serializers: binary read and write, type-tree read, JSON and id remapping. ClampedModule takes
 * the place of a real module, and its single Transfer runs under the different visitors, so they
 * can be compared on the same clamps. Small stored structs produce data of another shape or
 * version under the same type name, for the tree-driven reader to match against the current
 * fields. The tests share no state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// A module with one field of each clamp family, as a module Part lists them.
class ClampedModule : public ParticleSystemModule
{
public:
    // The virtual call in the constructor runs this class's own version, after both curves have
    // been built with their memory label.
    explicit ClampedModule(bool mainModule = false) : m_Main(mainModule), curve(kMemDefault), share(kMemDefault) { ResetDefaults(); }
    void ResetDefaults() override
    {
        enabled = false;
        curve.Reset(kMinMaxCurveScalar, 1.0f);
        share.Reset(kMinMaxCurveScalar, 0.5f);
        fraction = 0.5f;
        count = 1;
        mask = BitField(0xFFFFFFFFu);
    }

    static const char* GetTypeString() { return "ClampedModule"; }
    template <class T> void Transfer(T& transfer)
    {
        // The order of the calls is the binary layout, with enabled first. The two variants differ
        // in what a missing flag becomes.
        if (m_Main)
            TransferEnabledForcedOn(transfer);
        else
            TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, curve, "curve", kind);
        TransferMinMaxCurve(transfer, share, "share", MinMaxCurveClamp::kShare);
        TransferFloat(transfer, fraction, "fraction", FloatClamp::kUnit);
        TransferInt(transfer, count, "count", IntClamp::kOneToFour);
        TransferBitField(transfer, mask, "mask");
    }

    bool m_Main;
    // Neither transferred nor reset: a test picks it before loading, because Transfer reads it to
    // choose the limits for curve.
    MinMaxCurveClamp kind = MinMaxCurveClamp::kSigned;
    MinMaxCurve curve;
    MinMaxCurve share;
    float fraction;
    int32_t count;
    BitField mask;
};

// Only the enabled flag, as stored data of a module without it would not be.
struct WithoutEnabled
{
    static const char* GetTypeString() { return "ClampedModule"; }
    // Transfers nothing, so every field of the module that reads this data is absent from it.
    template <class T> void Transfer(T&) {}
};

struct StoredBitField
{
    uint32_t m_Bits;
    // Set as the version of the written data, so that one struct can produce both version 1 and
    // version 2.
    int version;
    static const char* GetTypeString() { return "BitField"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(m_Bits);
    }
};
} // namespace

TEST(ParticleSystemModuleTest, EveryClampKindLimitsBothScalarsAfterALoad)
{
    struct Case
    {
        MinMaxCurveClamp kind;
        float expected;
    } cases[] = {
        {MinMaxCurveClamp::kNonNegative, 0.0f},  {MinMaxCurveClamp::kSigned, -100000.0f}, {MinMaxCurveClamp::kSize, 0.0f},
        {MinMaxCurveClamp::kAngle, -1745.3292f}, {MinMaxCurveClamp::kLifetime, 0.0001f},  {MinMaxCurveClamp::kRate, 0.0f},
        {MinMaxCurveClamp::kShare, 0.0f},        {MinMaxCurveClamp::kBounce, 0.0f},       {MinMaxCurveClamp::kSheet, 0.0f},
    };
    ClampedModule stored;
    stored.curve.Reset(kMinMaxCurveTwoScalars, -200000.0f);
    // Taken once: the write puts out -200000 before clamping, so each kind starts from the same
    // out-of-range number in both scalars.
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    for (const Case& c : cases)
    {
        ClampedModule module;
        // Has to precede the read, which clamps while it transfers.
        module.kind = c.kind;
        ReadBinary(bytes, module);
        EXPECT_EQ(module.curve.scalar, c.expected) << static_cast<int>(c.kind);
        EXPECT_EQ(module.curve.minScalar, c.expected) << static_cast<int>(c.kind);
    }
    // The upper limits.
    const struct
    {
        MinMaxCurveClamp kind;
        float value, expected;
    } upper[] = {{MinMaxCurveClamp::kSigned, 3e5f, 100000.0f}, {MinMaxCurveClamp::kRate, 3e7f, 10000000.0f},
                 {MinMaxCurveClamp::kShare, 1.5f, 1.0f},       {MinMaxCurveClamp::kBounce, 2.5f, 2.0f},
                 {MinMaxCurveClamp::kSheet, 1.0f, 0.9999f},    {MinMaxCurveClamp::kNonNegative, 3e9f, 3e9f}};
    // kSheet stops short of 1, and kNonNegative lets 3e9 through unchanged.
    for (const auto& c : upper)
    {
        MinMaxCurve curve(kMemDefault, kMinMaxCurveScalar, c.value);
        ClampScalars(curve, c.kind);
        EXPECT_EQ(curve.scalar, c.expected) << static_cast<int>(c.kind);
    }
}

TEST(ParticleSystemModuleTest, PlainValueClampsFollowTheirTables)
{
    EXPECT_EQ(ClampFloat(-1.0f, FloatClamp::kUnit), 0.0f);
    EXPECT_EQ(ClampFloat(2.0f, FloatClamp::kUnit), 1.0f);
    EXPECT_EQ(ClampFloat(-0.0f, FloatClamp::kNonNegative), 0.0f);
    // -0.0 compares equal to 0.0, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(ClampFloat(-0.0f, FloatClamp::kNonNegative)));
    EXPECT_EQ(ClampFloat(0.0f, FloatClamp::kAtLeastTenThousandth), 0.0001f);
    EXPECT_EQ(ClampFloat(1e6f, FloatClamp::kTenThousandthTo100000), 100000.0f);
    EXPECT_EQ(ClampFloat(0.5f, FloatClamp::kAtLeastOne), 1.0f);
    EXPECT_EQ(ClampInt(-5, IntClamp::kNonNegative), 0);
    EXPECT_EQ(ClampInt(3, IntClamp::kZeroToTwo), 2);
    EXPECT_EQ(ClampInt(0, IntClamp::kOneToFour), 1);
    EXPECT_EQ(ClampInt(9, IntClamp::kOneToFour), 4);
    EXPECT_EQ(ClampInt(-2, IntClamp::kAtLeastOne), 1);
    EXPECT_EQ(ClampInt(9, IntClamp::kBurstCount), 8);
}

TEST(ParticleSystemModuleTest, AWriteWritesTheUnclampedBytesAndClampsInMemory)
{
    ClampedModule module;
    module.curve.Reset(kMinMaxCurveScalar, -200000.0f);
    module.fraction = 3.0f;
    module.count = 0;
    const std::vector<uint8_t> bytes = WriteBinary(module);
    // enabled + padding, then the curve: state + padding, scalar.
    float written;
    std::memcpy(&written, bytes.data() + 8, sizeof(written));
    EXPECT_EQ(written, -200000.0f);
    // The write clamps each value only after putting it out: -200000 is in the bytes, -100000
    // stays in the module.
    EXPECT_EQ(module.curve.scalar, -100000.0f);
    EXPECT_EQ(module.fraction, 1.0f);
    EXPECT_EQ(module.count, 1);

    // The remap visitor clamps as well.
    module.fraction = -4.0f;
    PPtrRemapTransfer remap(kNoTransferFlags, false);
    module.Transfer(remap);
    EXPECT_EQ(module.fraction, 0.0f);
}

TEST(ParticleSystemModuleTest, DataWithoutEnabledKeepsTheDefaultExceptForTheMainModule)
{
    WithoutEnabled stored;
    ClampedModule other;
    // Both modules start at false, so a true afterwards comes from the forced-on path.
    other.enabled = false;
    ClampedModule main(true);
    main.enabled = false;
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    SafeReadValue(bytes, tree, other);
    SafeReadValue(bytes, tree, main);
    EXPECT_FALSE(other.enabled);
    EXPECT_TRUE(main.enabled);

    // A stored value is still read: false from another module's data.
    ClampedModule storedOff;
    storedOff.enabled = false;
    TypeTree offTree;
    BuildTypeTree(storedOff, offTree);
    ClampedModule readMain(true);
    SafeReadValue(WriteBinary(storedOff), offTree, readMain);
    // The forcing covers an absent flag alone; a stored false survives even in the main module.
    EXPECT_FALSE(readMain.enabled);
}

TEST(ParticleSystemModuleTest, VersionOneBitFieldsWidenBitFive)
{
    struct Case
    {
        int version;
        uint32_t stored, read;
    } cases[] = {{1, 0x20u, 0xFFFF0020u}, {1, 0x8000u, 0x8000u}, {2, 0x20u, 0x20u}};
    // In version 1, bit five brings in the upper half: 0x20 | 0xFFFF0000 = 0xFFFF0020. Without
    // that bit, as in 0x8000, or in version 2, the bits are read as stored.
    for (const Case& c : cases)
    {
        StoredBitField stored{c.stored, c.version};
        TypeTree tree;
        BuildTypeTree(stored, tree);
        BitField bits(0);
        BitFieldTransfer read{bits};
        SafeReadValue(WriteBinary(stored), tree, read);
        EXPECT_EQ(bits.m_Bits, c.read) << c.version << " " << c.stored;
    }
}

TEST(ParticleSystemModuleTest, TheJsonReaderSetsFieldsByNameAndClampsThem)
{
    ClampedModule module;
    JsonTransferReader reader(R"({"m":{"enabled":true,"fraction":7,
        "curve":{"minMaxState":1,"scalar":-300000,"maxCurve":{"m_Curve":[{"time":0,"value":0},{"time":1,"value":2}]}}}})");
    reader.Transfer(module, "m");
    EXPECT_TRUE(module.enabled);
    EXPECT_EQ(module.fraction, 1.0f);
    EXPECT_EQ(module.curve.minMaxState, kMinMaxCurveCurve);
    EXPECT_EQ(module.curve.scalar, -100000.0f);
    ASSERT_TRUE(module.curve.IsPolynomialReady());
    // The last key is 2 and is multiplied by the clamped scalar: 2 * -100000 = -200000. The scalar
    // as given would make it -600000, so the polynomial has to be built with the limit applied.
    EXPECT_FLOAT_EQ(module.curve.Evaluate(1.0f, 0.0f), -200000.0f);
    EXPECT_EQ(module.count, 1) << "absent: the default";
}

TEST(ParticleSystemModuleTest, PointerArraysReadTheirCountAndRemapEachId)
{
    ByteWriter stored;
    // A 32-bit count, then twelve bytes per pointer: the 32-bit id and a 64-bit value, 28 bytes in
    // total.
    stored.Put<uint32_t>(2).Put<int32_t>(5).Put<int64_t>(0).Put<int32_t>(7).Put<int64_t>(0);
    dynamic_array<PPtr<Object>> array(kMemDefault);
    {
        // Declared before the reader so that it is destroyed after it.
        BytesCache cache(stored.Bytes());
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache.Cache(), 0, stored.Bytes().size());
        ReadPPtrArray(reader, array);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    }
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0].GetInstanceID(), 5);
    EXPECT_EQ(array[1].GetInstanceID(), 7);

    struct AddHundred : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, FieldMetaFlags) override { return id + 100; }
    } functor;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&functor);
    // Each id is replaced by the functor's answer, so the functor has to be set before this call
    // and outlive it.
    TransferRemapPPtrArray(remap, array);
    EXPECT_EQ(array[0].GetInstanceID(), 105);
    EXPECT_EQ(array[1].GetInstanceID(), 107);

    // A count the bytes cannot hold is refused before the array grows.
    ByteWriter hostile;
    // Claims 2^30 elements, 12 GiB at twelve bytes each, with only four bytes following.
    hostile.Put<uint32_t>(0x40000000u).Put<int32_t>(1);
    BytesCache cache(hostile.Bytes());
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, hostile.Bytes().size());
    ReadPPtrArray(reader, array);
    // The two pointers from the first read are gone as well: a refused count leaves the array
    // empty, not unchanged.
    EXPECT_TRUE(array.empty());
    EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds());
}
