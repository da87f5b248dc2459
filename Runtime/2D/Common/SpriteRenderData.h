#pragma once

#include <cstdint>

#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class MeshBuffers;
class SharedMeshData;
class Texture2D;
struct BoneWeights4;

// Bits of SpriteRenderData::settingsRaw.
enum SpriteRenderDataSettings : uint32_t
{
    kSpriteSettingPacked = 1u << 0,
    kSpriteSettingPackingMode = 1u << 1,
    kSpriteSettingPackingRotationShift = 2,
    kSpriteSettingPackingRotationMask = 0xFu << 2,
    kSpriteSettingTightMesh = 1u << 6,
    kSpriteSettingKeepTexCoords = 1u << 7,
    kSpriteSettingPrepareWithoutTexture = 1u << 8,
};

// What a sprite is drawn from: the textures, where its pixels lie in them, the
// transform from positions to texture coordinates and a small mesh with the
// GPU buffers made from it. Mesh and buffers are shared by reference between
// records (copies share them); every write first takes a private copy.
class SpriteRenderData
{
public:
    SpriteRenderData();
    ~SpriteRenderData();
    // Copies share the mesh and the buffer set.
    SpriteRenderData(const SpriteRenderData& other);
    SpriteRenderData& operator=(const SpriteRenderData& other);

    // One more reference to the current mesh, for a reader that must keep it
    // while the main thread replaces it; the caller releases it.
    SharedMeshData* AcquireMeshData() const;
    // One more reference to the current buffer set, for a draw record that
    // must keep the buffers while the main thread replaces them.
    MeshBuffers* AcquireGPUBuffers() const;
    SharedMeshData* AcquireWritableMeshData();
    // The mesh (or the buffer set) becomes this record's alone.
    void UnshareMeshData();
    void UnshareGPUBuffers();
    const SharedMeshData& GetMeshData() const { return *m_Mesh; }
    // The mesh to write into; call UnshareMeshData first.
    SharedMeshData& GetWritableMeshData() { return *m_Mesh; }
    const MeshBuffers& GetBuffers() const { return *m_Buffers; }

    // Releases the buffers and marks texture coordinates and buffers dirty.
    void InvalidateGPUBuffers();
    // Deletes the buffers when no other record holds them, then holds a new
    // empty set (used when the owner goes).
    void ReleaseGPUBuffers();
    // Rebuilds the buffers from the mesh when gpuDirty is set.
    void UploadIfDirty();

    // The full-rectangle quad; rect in texels, pivot offset from its centre.
    void GenerateQuad(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit);
    // A mesh from the texture's alpha (or from the custom outlines), the quad
    // when that gives no triangles; textureRect gets the tight rectangle.
    void GenerateTightMesh(const Rectf& rect, const Vector2f& pivotOffset, uint32_t extrude, Rectf& textureRect, bool polygon,
                           const SpriteOutlinePaths* customOutlines, float pixelsPerUnit, float detail);
    // Texture coordinates from positions, when dirty (or forced) and the
    // texture resolves.
    void GenerateUVs(bool force, const Vector2f& pivot, const Rectf& spriteRect);
    // count <= 0 removes the blend channels.
    void SetBoneWeights(const BoneWeights4* weights, int count);

    // What the script getters return, copied under a mesh reference: x and y
    // of each position, each first texture coordinate (none when the channel
    // is missing or not floats), the 16-bit indices in order.
    void GetVertexPositions(dynamic_array<Vector2f>& out) const;
    void GetTexCoords(dynamic_array<Vector2f>& out) const;
    void GetIndices(dynamic_array<uint16_t>& out) const;

    int GetPackingRotation() const { return static_cast<int>((settingsRaw & kSpriteSettingPackingRotationMask) >> kSpriteSettingPackingRotationShift); }
    void SetDirty()
    {
        uvDirty = 1;
        gpuDirty = 1;
    }

    // The stored form (SpriteRenderDataTransfer.cpp).
    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr int kStoredVersion = 3;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // A stored mesh whose sub-mesh ranges leave its index bytes, or whose
    // indices reach its vertex count, would be drawn and read past its
    // buffers: it loses its sub-meshes and indices. True when it did.
    bool DropInconsistentMesh();

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{0, 0, 0, 0};
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{-1, -1};
    Vector4f uvTransform{1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
    uint8_t uvDirty = 1;
    uint8_t gpuDirty = 1;

private:
    SharedMeshData* m_Mesh;
    MeshBuffers* m_Buffers;
};

// One triangle sub-mesh over indexCount indices and vertexCount vertices with
// zero bounds: the only sub-mesh a drawable sprite mesh has.
void SetSpriteMeshSingleSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount);
