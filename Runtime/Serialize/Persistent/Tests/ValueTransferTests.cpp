/*
 * Checks how the math, colour, curve and gradient members of PersistentTestValues are described in
 * a type tree and whether they survive being written and read. Two tests generate a tree from a
 * default object and look up nodes by path for their types, versions and flags. The third fills an
 * object, writes it in each byte order, reads it back through the matching reader and compares the
 * two. FillValues and ExpectSameValues belong together, as the second expects numbers that the
 * first sets.
 */
#include <gtest/gtest.h>

#include "Runtime/File/FileObjects.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
class ValueTransferTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsurePersistentTestClasses(); }
};

// Neighbouring numbers mostly differ, so that swapped or shifted fields change a value that is
// compared later.
void FillValues(PersistentTestValues& values)
{
    values.m_Vector2 = Vector2f(1, 2);
    values.m_Vector3 = Vector3f(3, 4, 5);
    values.m_Vector4 = Vector4f(6, 7, 8, 9);
    values.m_Rotation = Quaternionf(0.5f, -0.5f, 0.5f, -0.5f);
    for (int i = 0; i < 16; ++i)
        values.m_Matrix.m_Data[i] = static_cast<float>(i) + 0.25f;
    values.m_Bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));
    values.m_Rect = Rectf(10, 20, 30, 40);
    values.m_Color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    values.m_Color32 = ColorRGBA32(1, 2, 3, 250);
    Keyframe key(0.5f, 2.0f);
    key.inSlope = -1.0f;
    key.weightedMode = 3;
    values.m_Curve.AddKey(Keyframe(0.0f, 1.0f));
    // Added after the key at time 0, this key gets index 1, the one that ExpectSameValues
    // compares.
    values.m_Curve.AddKey(key);
    values.m_Curve.SetPreInfinity(kCurveWrapPingPong);
    values.m_Curve.SetRotationOrder(2);
    values.m_Gradient.m_Keys[3] = ColorRGBAf(0.75f, 0.5f, 0.25f, 1.0f);
    // Above 32767 on purpose of range: read as a signed 16-bit number, 40000 would come back as
    // -25536.
    values.m_Gradient.m_ColorTimes[3] = 40000;
    values.m_Gradient.m_AlphaTimes[7] = 123;
    values.m_Gradient.m_NumColorKeys = 4;
    values.m_Gradient.m_Mode = Gradient::kModeFixed;
}

// The source is a and the object read back is b. Where b is compared with a plain number, that
// number has to follow any change in FillValues.
void ExpectSameValues(const PersistentTestValues& a, const PersistentTestValues& b)
{
    // For the vectors the last component is compared; it comes out wrong too when an earlier one
    // is read with the wrong width.
    EXPECT_EQ(a.m_Vector2.y, b.m_Vector2.y);
    EXPECT_EQ(a.m_Vector3.z, b.m_Vector3.z);
    EXPECT_EQ(a.m_Vector4.w, b.m_Vector4.w);
    EXPECT_EQ(a.m_Rotation, b.m_Rotation);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m_Matrix.m_Data[i], b.m_Matrix.m_Data[i]);
    EXPECT_EQ(a.m_Bounds, b.m_Bounds);
    EXPECT_EQ(a.m_Rect, b.m_Rect);
    EXPECT_EQ(a.m_Color, b.m_Color);
    EXPECT_EQ(a.m_Color32, b.m_Color32);
    // GetKey(1) below needs two keys. A failed ASSERT ends this helper, not the test that called
    // it.
    ASSERT_EQ(b.m_Curve.GetKeyCount(), 2);
    EXPECT_EQ(a.m_Curve.GetKey(1), b.m_Curve.GetKey(1));
    EXPECT_EQ(b.m_Curve.GetPreInfinity(), kCurveWrapPingPong);
    EXPECT_EQ(b.m_Curve.GetRotationOrder(), 2);
    // Time 0.5 falls exactly on the second key, so the result is that key's value, 2.0.
    EXPECT_EQ(b.m_Curve.Evaluate(0.5f), 2.0f);
    EXPECT_EQ(a.m_Gradient.m_Keys[3], b.m_Gradient.m_Keys[3]);
    EXPECT_EQ(b.m_Gradient.m_ColorTimes[3], 40000);
    EXPECT_EQ(b.m_Gradient.m_AlphaTimes[7], 123);
    EXPECT_EQ(b.m_Gradient.m_NumColorKeys, 4);
    EXPECT_EQ(b.m_Gradient.m_Mode, Gradient::kModeFixed);
}
} // namespace

TEST_F(ValueTransferTest, ValueTypesStateTheirFieldNames)
{
    // Left unfilled, because the tree describes the fields and not the numbers in them.
    PersistentTestValues* values = CreateObjectFromCode<PersistentTestValues>();
    TypeTree tree;
    GenerateTypeTree(*values, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.FindByPath("m_Vector3").Type(), "Vector3f");
    // Dots lead into nested fields, and the iterator converts to false when nothing is found at
    // the path.
    EXPECT_TRUE(root.FindByPath("m_Vector3.z"));
    EXPECT_STREQ(root.FindByPath("m_Rotation").Type(), "Quaternionf");
    EXPECT_STREQ(root.FindByPath("m_Matrix").Type(), "Matrix4x4f");
    EXPECT_TRUE(root.FindByPath("m_Matrix.e32"));
    EXPECT_TRUE(root.FindByPath("m_Bounds.m_Extent.y"));
    EXPECT_TRUE(root.FindByPath("m_Rect.height"));
    EXPECT_STREQ(root.FindByPath("m_Color").Type(), "ColorRGBA");
    // The colour is one 32-bit field, not four separate byte nodes.
    EXPECT_STREQ(root.FindByPath("m_Color32.rgba").Type(), "unsigned int");
    EXPECT_STREQ(root.FindByPath("m_Curve").Type(), "AnimationCurve");
    EXPECT_EQ(root.FindByPath("m_Curve").Version(), 2);
    EXPECT_TRUE(root.FindByPath("m_Curve.m_RotationOrder"));
    // A path starts at the iterator it is called on, so key7 below is looked up inside m_Gradient.
    const TypeTreeIterator gradient = root.FindByPath("m_Gradient");
    EXPECT_EQ(gradient.Version(), 2);
    EXPECT_STREQ(gradient.FindByPath("key7").Type(), "ColorRGBA");
    EXPECT_STREQ(gradient.FindByPath("atime0").Type(), "UInt16");
    EXPECT_STREQ(gradient.FindByPath("m_NumAlphaKeys").Type(), "UInt8");
    // The mask picks out a single flag, so other flags on the node do not disturb the comparison.
    EXPECT_EQ(gradient.FindByPath("m_NumAlphaKeys").MetaFlags() & kAlignBytesFlag, kAlignBytesFlag);
    Object::DeleteInstance(values);
}

TEST_F(ValueTransferTest, VectorQuaternionAndColourNodesCarryTheFlowMappingFlag)
{
    PersistentTestValues* values = CreateObjectFromCode<PersistentTestValues>();
    TypeTree tree;
    GenerateTypeTree(*values, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    // The flag is the type's own and, like every flag but one, reaches the nested fields.
    for (const char* path : {"m_Vector2", "m_Vector3", "m_Vector4", "m_Rotation", "m_Color", "m_Color32", "m_Vector3.z",
                             "m_Bounds.m_Center", "m_Bounds.m_Extent.y", "m_Gradient.key7"})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(root.FindByPath(path).MetaFlags() & kTransferUsingFlowMappingStyle, kTransferUsingFlowMappingStyle);
    }
    // The flag passes down but not up: m_Bounds lacks it although its m_Center has it, and
    // m_Gradient lacks it although key7 has it. The field atime0 shows that a plain number in the
    // gradient does not get it either.
    for (const char* path : {"m_Bounds", "m_Rect", "m_Matrix", "m_Curve", "m_Gradient", "m_Gradient.atime0"})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(root.FindByPath(path).MetaFlags() & kTransferUsingFlowMappingStyle, 0u);
    }
    EXPECT_EQ(root.MetaFlags() & kTransferUsingFlowMappingStyle, 0u);
    Object::DeleteInstance(values);
}

TEST_F(ValueTransferTest, ValueTypesRoundTripThroughWriterAndReaderInBothByteOrders)
{
    PersistentTestValues* source = CreateObjectFromCode<PersistentTestValues>();
    FillValues(*source);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        SerializedFileWriter writer(17, bigEndian);
        writer.AddObject(1, *source);
        dynamic_array<uint8_t> bytes;
        writer.Write(bytes);
        SerializedFile* file = NewFileObject<SerializedFile>(kMemSerialization);
        ASSERT_EQ(file->OpenFromMemory(bytes.data(), bytes.size()), kSerializedFileOpenSucceeded);
        const SerializedObjectEntry& entry = file->GetObjects()[0];
        const uint64_t start = entry.byteStart;
        PersistentTestValues* read = CreateObjectFromCode<PersistentTestValues>();
        if (bigEndian)
        {
            // One object was added, so its type is at index 0. The stored bytes are big-endian and
            // have to be swapped while the tree guides the read.
            SafeReader reader(kSwapEndianess, kMemDefault, file->GetTypes()[0].tree->Root(), start, entry.byteSize);
            reader.GetCachedReader().InitRead(*file->GetCache(), start, entry.byteSize);
            read->DispatchTransferSafeRead(reader);
            // The distance covers the whole object, padding included, so a missed alignment shows
            // up even if the compared values are right.
            EXPECT_EQ(reader.GetCachedReader().End() - start, entry.byteSize);
        }
        else
        {
            // No tree is used on this path: the object's own transfer routine alone decides which
            // bytes belong to which field.
            StreamBinaryReader reader;
            reader.GetCachedReader().InitRead(*file->GetCache(), start, entry.byteSize);
            read->DispatchTransferRead(reader);
            EXPECT_EQ(reader.GetCachedReader().End() - start, entry.byteSize);
        }
        ExpectSameValues(*source, *read);
        Object::DeleteInstance(read);
        // Comes after the readers have gone out of scope, because they work on this file's cache
        // and type tree.
        file->Release();
    }
    Object::DeleteInstance(source);
}
