/*
 * Writes one SubMesh to bytes, builds its type tree and reads the bytes back through that tree,
 * checking the byte layout, the field names and their order, and the values read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

TEST(SubMeshTransfer, StoresVersionTwoFieldsWithoutTheTriangulatedRange)
{
    SubMesh subMesh;
    // Nonzero on purpose: neither triangulated field is stored, so the SubMesh read back must
    // still hold its default of 0 in triangulatedFirstByte.
    subMesh.triangulatedFirstByte = 99;
    subMesh.triangulatedIndexCount = 98;
    subMesh.firstByte = 12;
    subMesh.indexCount = 6;
    subMesh.topology = kPrimitiveQuads;
    subMesh.baseVertex = 3;
    subMesh.firstVertex = 1;
    subMesh.vertexCount = 4;
    subMesh.localAABB = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));

    const std::vector<uint8_t> bytes = WriteBinary(subMesh);
    ByteWriter expected;
    // Six 4-byte fields, then the box as six floats, make 48 bytes.
    expected.Put<uint32_t>(12).Put<uint32_t>(6).Put<int32_t>(kPrimitiveQuads).Put<uint32_t>(3).Put<uint32_t>(1).Put<uint32_t>(4);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        expected.Put(v);
    EXPECT_EQ(expected.Bytes(), bytes);

    TypeTree tree;
    BuildTypeTree(subMesh, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(2, root.Version());
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"firstByte", "indexCount", "topology", "baseVertex", "firstVertex", "vertexCount", "localAABB"}),
              names);

    SubMesh read;
    EXPECT_EQ(bytes.size(), SafeReadValue(bytes, tree, read));
    EXPECT_EQ(0u, read.triangulatedFirstByte);
    EXPECT_EQ(12u, read.firstByte);
    EXPECT_EQ(kPrimitiveQuads, read.topology);
    EXPECT_EQ(subMesh.localAABB, read.localAABB);
}
