/*
 * Turns meshes into their stored bytes and back, and fills a mesh with enough varied data that a
 * lost or swapped field shows up in those bytes. A test typically fills a mesh, writes it, reads
 * the bytes into a second mesh and writes that one again to compare. The same transfer flags
 * should be given on both sides, since they decide whether a compressed mesh's geometry is stored
 * plainly or packed.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

// The binary form of a mesh, as the serialized-file writer stores it.
inline std::vector<uint8_t> WriteMeshBytes(Mesh& mesh, TransferFlags flags = kNoTransferFlags)
{
    return WriteBinaryWith([&mesh](StreamBinaryWriter& writer) { mesh.DispatchTransferWrite(writer); }, flags);
}

// Reads a mesh's binary form; answers the bytes consumed.
inline uint64_t ReadMeshBytes(const std::vector<uint8_t>& bytes, Mesh& mesh, TransferFlags flags = kNoTransferFlags)
{
    BytesCache cache(bytes);
    StreamBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    mesh.DispatchTransferRead(reader);
    // Comparing this with bytes.size() tells a caller whether the read stopped short or ran past
    // the form.
    return reader.GetCachedReader().End();
}

// Fills a mesh with every vertex channel (eight UV sets, colours, bone
// weights), two sub-meshes of 16-bit indices (triangles, then quads with a base
// vertex), blend shapes with two channels, bind poses, bone hashes and
// distinct values in every other stored field.
inline void FillMeshWithEverything(Mesh& mesh, uint32_t vertexCount = 8)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    std::vector<float> uvs;
    std::vector<BoneWeights4> weights;
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const float f = static_cast<float>(i);
        positions.emplace_back(f, f * 0.5f, -f);
        normals.emplace_back(0.0f, 1.0f, 0.0f);
        tangents.emplace_back(1.0f, 0.0f, 0.0f, i % 2 ? 1.0f : -1.0f);
        colors.emplace_back(static_cast<uint8_t>(i), 20, 30, 255);
        // Vertex 3 gets (0.375, 0.625). Steps of 1/8 are exact in a float.
        uvs.push_back(f * 0.125f);
        uvs.push_back(1.0f - f * 0.125f);
        // The weights add up to 1, and the bone indices stay within 0..2, matching the three bind
        // poses below.
        weights.push_back({{0.75f, 0.25f, 0.0f, 0.0f}, {static_cast<int32_t>(i % 3), 1, 0, 0}});
    }
    mesh.SetVertices(positions.data(), vertexCount);
    mesh.SetNormals(normals.data(), vertexCount);
    mesh.SetTangents(tangents.data(), vertexCount);
    mesh.SetColors32(colors.data(), vertexCount);
    for (int set = 0; set < 8; ++set)
        mesh.SetUVs(set, uvs.data(), vertexCount, 2);
    mesh.SetBoneWeights(weights.data(), vertexCount);

    // Sub-mesh 1 has to exist before its indices are set. With 8 vertices its base vertex is 4, so
    // the stored indices 0..3 address vertices 4..7.
    mesh.SetSubMeshCount(2, false);
    const std::vector<uint32_t> triangles = {0, 1, 2, 2, 3, 0};
    const std::vector<uint32_t> quads = {0, 1, 2, 3};
    mesh.SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, kPrimitiveTriangles, true, 0);
    mesh.SetIndices(quads.data(), static_cast<uint32_t>(quads.size()), 1, kPrimitiveQuads, true, vertexCount - 4);

    BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (uint32_t i = 0; i < 3; ++i)
        shapes.vertices.push_back({i, Vector3f(0.1f * i, 0, 0), Vector3f(0, 0.2f, 0), Vector3f(0, 0, 0.3f)});
    shapes.shapes.push_back({0, 2, true, false});
    shapes.shapes.push_back({2, 1, false, true});
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel smile;
    smile.name.Assign("Smile", kMemString);
    smile.nameHash = 0x1234;
    // The channel's two frames, starting at 0, match the two shapes and the two full weights
    // pushed above.
    smile.frameIndex = 0;
    smile.frameCount = 2;
    shapes.channels.push_back(smile);

    Matrix4x4f poses[3];
    for (int b = 0; b < 3; ++b)
        poses[b].SetTranslate(Vector3f(static_cast<float>(b), 2.0f, 3.0f));
    mesh.SetBindPoses(poses, 3);
    const uint32_t hashes[3] = {0xA1, 0xB2, 0xC3};
    mesh.SetBoneNameHashes(hashes, 3);
    // The same value as the first bone's hash, so the root is one of the mesh's own bones.
    mesh.SetRootBoneNameHash(0xA1);
    mesh.SetKeepVertices(true);
    mesh.SetMeshUsageFlags(7);
    mesh.SetMeshMetric(0, 2.5f);
    mesh.SetMeshMetric(1, 3.5f);
}
