/*
 * Checks the settings of a ShapeModule: their defaults, limits, stored layout and the conversion
 * of data from older versions. StoredShape plays the part of stored data; Load turns it into a
 * type tree and bytes and reads those into a module, so a test controls exactly which fields exist
 * and under which version. Other tests send the module itself through the binary writer, the type
 * tree builder, the reference remap and the JSON reader. Across these routes the same rule is
 * tested: a value outside its limits ends up limited in the module.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <tuple>

#include "Runtime/ParticleSystem/Shape/ShapeModule.h"
#include "Runtime/Serialize/Json/JsonTransferReader.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Shape data as an older version (or out-of-range data) left it: the fields
// set here are stored, the others absent.
struct StoredShape
{
    // Current by default, so that a case which sets only a field tests the limits and not a
    // conversion.
    int version = ShapeModule::kStoredVersion;
    std::optional<int32_t> type;
    std::optional<float> angle;
    std::optional<float> radiusThickness;
    std::optional<float> donutRadius;
    std::optional<int32_t> uvChannel;
    std::optional<int32_t> clipChannel;
    std::optional<float> boxX;
    std::optional<float> meshScale;
    // Shares the stored name "radius" with radiusRecord, as plainArc shares "arc" with arcRecord.
    // Set just one of each pair, or the layout gets two fields of the same name.
    std::optional<float> plainRadius;
    std::optional<float> plainArc;
    std::optional<float> randomDirectionAmount;
    std::optional<bool> randomDirection;
    // Records of "radius" and "arc" (value, mode).
    std::optional<std::pair<float, int32_t>> radiusRecord;
    std::optional<std::pair<float, int32_t>> arcRecord;

    // Gives the stored root the type name of the module that reads it.
    static const char* GetTypeString() { return "ShapeModule"; }
    // Serves both the type tree and the binary writer, so the layout and the bytes agree on which
    // fields are there.
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        Field(transfer, type, "type");
        Field(transfer, angle, "angle");
        Field(transfer, radiusThickness, "radiusThickness");
        Field(transfer, donutRadius, "donutRadius");
        Field(transfer, uvChannel, "m_TextureUVChannel");
        Field(transfer, clipChannel, "m_TextureClipChannel");
        Field(transfer, boxX, "boxX");
        Field(transfer, meshScale, "m_MeshScale");
        Field(transfer, plainRadius, "radius");
        Field(transfer, plainArc, "arc");
        Field(transfer, randomDirectionAmount, "randomDirectionAmount");
        if (randomDirection)
        {
            transfer.Transfer(*randomDirection, "randomDirection");
            // A bool takes one byte, so padding follows to bring the next field back to its
            // alignment.
            transfer.Align();
        }
        Record(transfer, radiusRecord, "radius");
        Record(transfer, arcRecord, "arc");
    }

private:
    // An unset field is left out altogether, not written as zero, so the reader meets a field that
    // is absent.
    template <class T, class V> static void Field(T& transfer, std::optional<V>& value, const char* name)
    {
        if (value)
            transfer.Transfer(*value, name);
    }
    template <class T> static void Record(T& transfer, std::optional<std::pair<float, int32_t>>& record, const char* name)
    {
        if (!record)
            return;
        // Only the value and the mode come from the case; what else the record stores keeps the
        // constructor's defaults.
        MultiModeParameter parameter(kMemDefault, true);
        parameter.value = record->first;
        parameter.mode = record->second;
        MultiModeParameterTransfer stored{parameter, MultiModeParameter::kMeshSpawn};
        transfer.Transfer(stored, name);
    }
};

// Takes its own copy of the stored shape because Transfer works on mutable fields. The tree has to
// come from the same object as the bytes, since the reader finds its way through them by that
// tree.
void Load(StoredShape stored, ShapeModule& module)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadValue(WriteBinary(stored), tree, module);
}

// Collects the names of the direct children in stored order, without going deeper; a node with no
// children gives an empty list. The entries are pointers and not copies, so keep the tree alive
// while using them.
std::vector<const char*> ChildNames(TypeTreeIterator node)
{
    std::vector<const char*> names;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}
} // namespace

TEST(ShapeModuleSettingsTest, DefaultsAndResetKeepingReferences)
{
    ShapeModule module(kMemDefault);
    EXPECT_TRUE(module.enabled);
    EXPECT_EQ(module.type, kShapeCone);
    EXPECT_EQ(module.angle, 25.0f);
    EXPECT_EQ(module.radius.value, 1.0f);
    EXPECT_EQ(module.arc.value, 360.0f);
    EXPECT_EQ(module.m_Scale, Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(module.m_UseMeshColors);
    EXPECT_EQ(module.m_TextureClipChannel, 3);
    // radius carries a value of its own and m_MeshSpawn does not, which also shows in the layout:
    // their records have four and three fields.
    EXPECT_TRUE(module.radius.hasValue);
    EXPECT_FALSE(module.m_MeshSpawn.hasValue);
    EXPECT_EQ(module.m_VerticesPerPrimitive, 3);

    // The id stands for no real mesh. Only the id is compared, so nothing has to be loaded.
    module.m_Mesh = PPtr<Mesh>::FromInstanceID(InstanceID(1234));
    module.type = kShapeMesh;
    module.m_MeshSpawnCount = 9;
    module.m_ArcPhase = 2.0f;
    // A reset returns the settings and the running state (spawn count and arc phase) to their
    // defaults but leaves the mesh reference as it was.
    module.ResetDefaults();
    EXPECT_EQ(module.m_Mesh.GetInstanceID(), InstanceID(1234));
    EXPECT_EQ(module.type, kShapeCone);
    EXPECT_EQ(module.m_MeshSpawnCount, 0u);
    EXPECT_EQ(module.m_ArcPhase, 0.0f);
}

TEST(ShapeModuleSettingsTest, StoredValuesOutOfRangeLoadLimited)
{
    // Exactly one of floatField and intField is set in each case; the other is null and tells the
    // loop which one to read.
    struct Case
    {
        const char* what;
        StoredShape stored;
        float ShapeModule::*floatField;
        int32_t ShapeModule::*intField;
        float expected;
    };
    auto typeOf = [](int32_t value) {
        StoredShape s;
        s.type = value;
        return s;
    };
    StoredShape angle;
    angle.angle = 120.0f;
    StoredShape donut;
    donut.donutRadius = 0.0f;
    StoredShape uv;
    uv.uvChannel = 9;
    StoredShape clip;
    clip.clipChannel = -1;
    // Each case steps over one end of a range: type is held to at most 20 and at least 0, angle to
    // at most 90, and the UV channel to at most 7. donutRadius stops at 0.0001 and not at 0.
    const Case cases[] = {
        {"type 25", typeOf(25), nullptr, &ShapeModule::type, 20.0f},
        {"type -3", typeOf(-3), nullptr, &ShapeModule::type, 0.0f},
        {"angle 120", angle, &ShapeModule::angle, nullptr, 90.0f},
        {"donutRadius 0", donut, &ShapeModule::donutRadius, nullptr, 0.0001f},
        {"uv channel 9", uv, nullptr, &ShapeModule::m_TextureUVChannel, 7.0f},
        {"clip channel -1", clip, nullptr, &ShapeModule::m_TextureClipChannel, 0.0f},
    };
    for (const Case& c : cases)
    {
        // A new module for each case, so that no value is left over from the case before.
        ShapeModule module(kMemDefault);
        Load(c.stored, module);
        // Integers are compared as floats, which is exact for numbers this small.
        const float got = c.floatField != nullptr ? module.*c.floatField : static_cast<float>(module.*c.intField);
        EXPECT_EQ(got, c.expected) << c.what;
    }

    StoredShape zeroRadius;
    // Both members are out of range: the value 0 rises to 0.0001, and mode 7 falls to the last
    // mode, kMultiModeBurstSpread.
    zeroRadius.radiusRecord = std::pair{0.0f, 7};
    ShapeModule module(kMemDefault);
    Load(zeroRadius, module);
    EXPECT_EQ(module.radius.value, 0.0001f);
    EXPECT_EQ(module.radius.mode, kMultiModeBurstSpread);
}

// A stored NaN is outside every limit and loads as the lower one.
TEST(ShapeModuleSettingsTest, StoredNaNLoadsAsTheLowerLimit)
{
    // Every ordered comparison with NaN is false, so a limit written as "if below, if above" would
    // let it through. The checks would notice, as NaN is not equal to any expected number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    StoredShape stored;
    stored.angle = nan;
    stored.radiusThickness = nan;
    stored.donutRadius = nan;
    stored.randomDirectionAmount = nan;
    stored.radiusRecord = std::pair{nan, 0};
    stored.arcRecord = std::pair{nan, 0};
    ShapeModule module(kMemDefault);
    Load(stored, module);
    EXPECT_EQ(module.angle, 0.0f);
    EXPECT_EQ(module.radiusThickness, 0.0f);
    EXPECT_EQ(module.donutRadius, 0.0001f);
    EXPECT_EQ(module.randomDirectionAmount, 0.0f);
    // The lower limit differs by field: 0.0001 for the two radii, 0 for the others.
    EXPECT_EQ(module.radius.value, 0.0001f);
    EXPECT_EQ(module.arc.value, 0.0f);
}

TEST(ShapeModuleSettingsTest, WritingKeepsTheValueHeldAndLeavesTheModuleLimited)
{
    ShapeModule module(kMemDefault);
    module.angle = 120.0f;
    // Writing has a side effect: the bytes get the 120 that was held, and only then is the field
    // limited to 90.
    const std::vector<uint8_t> bytes = WriteBinary(module);
    EXPECT_EQ(module.angle, 90.0f);

    // "angle" follows "enabled" (and its alignment) and "type".
    float written = 0.0f;
    // Offset 8 is 1 byte for enabled, 3 of padding and 4 for type. The copy avoids reading a float
    // through a byte pointer.
    std::memcpy(&written, bytes.data() + 8, sizeof(float));
    EXPECT_EQ(written, 120.0f);

    ShapeModule read(kMemDefault);
    // The bytes still hold 120, so it is the read that limits the angle here.
    ReadBinary(bytes, read);
    EXPECT_EQ(read.angle, 90.0f);
}

TEST(ShapeModuleSettingsTest, TheStoredLayoutNamesItsFieldsInOrder)
{
    ShapeModule module(kMemDefault);
    TypeTree tree;
    BuildTypeTree(module, tree);
    // Names and order are both part of the stored format. A field that is added, moved or renamed
    // has to change this list too.
    const std::vector<const char*> expected = {"enabled",
                                               "type",
                                               "angle",
                                               "length",
                                               "boxThickness",
                                               "radiusThickness",
                                               "donutRadius",
                                               "m_Position",
                                               "m_Rotation",
                                               "m_Scale",
                                               "placementMode",
                                               "m_MeshMaterialIndex",
                                               "m_MeshNormalOffset",
                                               "m_MeshSpawn",
                                               "m_Mesh",
                                               "m_MeshRenderer",
                                               "m_SkinnedMeshRenderer",
                                               "m_Sprite",
                                               "m_SpriteRenderer",
                                               "m_UseMeshMaterialIndex",
                                               "m_UseMeshColors",
                                               "alignToDirection",
                                               "m_Texture",
                                               "m_TextureClipChannel",
                                               "m_TextureClipThreshold",
                                               "m_TextureUVChannel",
                                               "m_TextureColorAffectsParticles",
                                               "m_TextureAlphaAffectsParticles",
                                               "m_TextureBilinearFiltering",
                                               "randomDirectionAmount",
                                               "sphericalDirectionAmount",
                                               "randomPositionAmount",
                                               "radius",
                                               "arc"};
    const std::vector<const char*> names = ChildNames(tree.Root());
    // A difference in length ends the test, because the loop below would otherwise index past the
    // shorter list.
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(names[i], expected[i]) << i;

    const TypeTreeIterator spawn = tree.Root().FindByPath("m_MeshSpawn");
    EXPECT_STREQ(spawn.Type(), "MultiModeParameter");
    const std::vector<const char*> spawnNames = ChildNames(spawn);
    ASSERT_EQ(spawnNames.size(), 3u);
    EXPECT_STREQ(spawnNames[0], "mode");
    for (const char* record : {"radius", "arc"})
    {
        const std::vector<const char*> recordNames = ChildNames(tree.Root().FindByPath(record));
        ASSERT_EQ(recordNames.size(), 4u) << record;
        EXPECT_STREQ(recordNames[0], "value") << record;
    }
    // Masking checks this one flag and leaves the others free to be set.
    EXPECT_EQ(tree.Root().FindByPath("m_Scale").MetaFlags() & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.Root().Version(), ShapeModule::kStoredVersion);
}

TEST(ShapeModuleSettingsTest, OlderVersionsConvert)
{
    {
        // Type 7 of version 4 becomes a cone with thickness 0, and this overrides even the 0.5
        // that was stored.
        StoredShape s;
        s.version = 4;
        s.type = 7;
        s.radiusThickness = 0.5f;
        ShapeModule module(kMemDefault);
        Load(s, module);
        EXPECT_EQ(module.type, kShapeCone);
        EXPECT_EQ(module.radiusThickness, 0.0f);
    }
    {
        // Type 1 becomes a sphere with thickness 0. The stored arc of 180 in mode 1 is dropped for
        // a full, random one.
        StoredShape s;
        s.version = 4;
        s.type = 1;
        s.arcRecord = std::pair{180.0f, 1};
        ShapeModule module(kMemDefault);
        Load(s, module);
        EXPECT_EQ(module.type, kShapeSphere);
        EXPECT_EQ(module.radiusThickness, 0.0f);
        EXPECT_EQ(module.arc.value, 360.0f);
        EXPECT_EQ(module.arc.mode, kMultiModeRandom);
    }
    {
        // Only boxX is stored; the two absent sides give a scale of 1.
        StoredShape s;
        s.version = 4;
        s.type = 5;
        s.boxX = 2.0f;
        ShapeModule module(kMemDefault);
        Load(s, module);
        EXPECT_EQ(module.m_Scale, Vector3f(2.0f, 1.0f, 1.0f));
    }
    {
        // The single mesh scale of 3 is spread over the three axes.
        StoredShape s;
        s.version = 4;
        s.type = 13;
        s.meshScale = 3.0f;
        ShapeModule module(kMemDefault);
        Load(s, module);
        EXPECT_EQ(module.m_Scale, Vector3f(3.0f, 3.0f, 3.0f));
    }
    {
        // In version 3 the radius is a plain number, not a record. It becomes the value of the
        // record and is limited like any other, from 0 to 0.0001.
        StoredShape s;
        s.version = 3;
        s.type = 4;
        s.plainRadius = 0.0f;
        ShapeModule module(kMemDefault);
        // Set away from the expected results on purpose, so that the checks show the conversion
        // resetting these members and not merely leaving them alone.
        module.arc.value = 45.0f;
        module.radius.mode = kMultiModeLoop;
        Load(s, module);
        EXPECT_EQ(module.radius.value, 0.0001f);
        EXPECT_EQ(module.radius.mode, kMultiModeRandom);
        EXPECT_EQ(module.arc.value, 360.0f);
        EXPECT_EQ(module.arc.spread, 0.0f);
    }
    // In version 5 the outcome depends on the type: type 2 loses its stored arc of 90 in mode 1
    // and gets 360 in mode 0, while type 4 keeps both.
    for (const auto& [type, value, mode] : {std::tuple{2, 360.0f, 0}, std::tuple{4, 90.0f, 1}})
    {
        StoredShape s;
        s.version = 5;
        s.type = type;
        s.arcRecord = std::pair{90.0f, 1};
        ShapeModule module(kMemDefault);
        Load(s, module);
        EXPECT_EQ(module.arc.value, value) << type;
        EXPECT_EQ(module.arc.mode, mode) << type;
    }
    {
        // The old on/off flag turns into an amount: true gives 1.
        StoredShape s;
        s.version = 2;
        s.randomDirection = true;
        ShapeModule module(kMemDefault);
        Load(s, module);
        EXPECT_EQ(module.randomDirectionAmount, 1.0f);

        // Without the flag a version 2 shape counts as off, and the amount of 0.5 stored beside it
        // is not used.
        StoredShape without;
        without.version = 2;
        without.randomDirectionAmount = 0.5f;
        ShapeModule other(kMemDefault);
        Load(without, other);
        EXPECT_EQ(other.randomDirectionAmount, 0.0f);
    }
}

TEST(ShapeModuleSettingsTest, TheRemapPassesTheReferencesInOrderAndLimits)
{
    ShapeModule module(kMemDefault);
    module.m_Mesh = PPtr<Mesh>::FromInstanceID(InstanceID(2));
    module.m_Texture = PPtr<Texture2D>::FromInstanceID(InstanceID(4));
    module.angle = 200.0f;
    // Notes each id in the order it is passed and returns it raised by 100, so a replaced
    // reference can be told from one left alone.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<InstanceID> seen;
        int32_t GenerateInstanceID(int32_t id, FieldMetaFlags) override
        {
            seen.push_back(id);
            return id + 100;
        }
    } recorder;
    PPtrRemapTransfer remap(kNoTransferFlags, true);
    remap.SetGenerateIDFunctor(&recorder);
    module.Transfer(remap);
    const std::vector<InstanceID>& seen = recorder.seen;
    // Six is the number of reference fields in the layout, from m_Mesh to m_Texture. Only two are
    // set here, so the empty ones are passed as well.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], InstanceID(2));
    EXPECT_EQ(seen[5], InstanceID(4));
    EXPECT_EQ(module.m_Mesh.GetInstanceID(), InstanceID(102));
    // A remap only concerns references, yet passing through Transfer limits the plain fields too.
    EXPECT_EQ(module.angle, 90.0f);
}

TEST(ShapeModuleSettingsTest, TheJsonReaderSetsFieldsByNameWithTheirLimits)
{
    ShapeModule module(kMemDefault);
    // Mixes values beyond their limits (type 25, angle -4, mode 9, arc 400) with valid ones
    // (radius 3, spread 0.5), and leaves out length to show that a missing name keeps the default.
    JsonTransferReader reader(R"({"s":{"type":25,"angle":-4,"radius":{"value":3,"mode":9,"spread":0.5},"arc":{"value":400},
        "m_MeshSpawn":{"mode":1},"m_Scale":{"x":2,"y":3,"z":4}}})");
    reader.Transfer(module, "s");
    EXPECT_EQ(module.type, kShapeSpriteRenderer);
    EXPECT_EQ(module.angle, 0.0f);
    EXPECT_EQ(module.radius.value, 3.0f);
    EXPECT_EQ(module.radius.mode, kMultiModeBurstSpread);
    EXPECT_EQ(module.radius.spread, 0.5f);
    EXPECT_EQ(module.arc.value, 360.0f);
    EXPECT_EQ(module.m_MeshSpawn.mode, kMultiModeLoop);
    EXPECT_EQ(module.m_Scale, Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(module.length, 5.0f) << "absent: the default";
}
