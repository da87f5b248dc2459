#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/dynamic_array.h"

class CullResults;
class Transform;

// A soft glowing disc drawn around its game object: "m_Color" and "m_Size"
// (the world-space half width). Registered with the halo manager while
// enabled and active.
//
// Threads: main thread.
class Halo : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Halo, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()
public:
    static constexpr int32_t kPersistentTypeID = 122;

    Halo(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    // The manager's handle, 0 while not registered.
    int32_t GetHandle() const { return m_Handle; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // The manager's record gets the game object's transform, the colour, the
    // size and the game object's layer.
    void Refresh();

    ColorRGBA32 m_Color = ColorRGBA32(128, 128, 128, 255);
    float m_Size = 5.0f;
    int32_t m_Handle = 0;
};

template <class TransferFunction> void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Size, "m_Size");
}

void RegisterClass_Halo(const char* moduleName);

// One halo of the manager.
struct HaloRecord
{
    Transform* transform;
    Vector3f worldPosition;
    Vector3f viewPosition;
    // RGBA bytes, red in the low byte.
    ColorRGBA32 color;
    float size;
    int32_t handle;
    uint32_t layerMask;
    // The hierarchy-change system that watches the transform: 0 for halo
    // components, 1 for light halos.
    int32_t systemIndex;
};

constexpr int kHalosPerBatch = 64;
constexpr int kHaloVertexCount = 21;
constexpr int kHaloVertexStride = 24;
constexpr uint32_t kHaloVertexChannels = 25;

// The halos one geometry job builds: copies of up to 64 records.
struct HaloBatch
{
    HaloRecord halos[kHalosPerBatch];
    Vector3f cameraPosition;
    int32_t count;
    uint8_t stereo;
};

// Every halo of the world, in registration order. Lights register theirs
// through the LightHaloManager face.
//
// Threads: main thread; geometry jobs read only their batch copies.
class HaloManager final : public LightHaloManager
{
public:
    HaloManager();
    ~HaloManager() override;

    // A record with the next handle (the last record's + 1, 1 when empty).
    int AddHalo(int systemIndex) override;
    // Unknown handles change nothing.
    void UpdateHalo(int handle, Transform& transform, ColorRGBA32 color, uint32_t layerMask, float size) override;
    void RemoveHalo(int handle) override;

    // At least one halo, and no replacement shader on the results (when
    // given).
    bool HasHalosFor(const CullResults* results) const;
    // Draws the visible halos of the current camera with the halo material.
    void RenderHalos(const CullResults* results, const Matrix4x4f& worldToView);

    // Refreshes the records' positions for the camera and copies the halos
    // it draws (in front of it by at least their size, on a layer it sees)
    // into 64-halo batches; answers the number of halos drawn.
    int32_t CollectBatches(const Matrix4x4f& worldToView, uint32_t cullingMask, const Vector3f& cameraPosition, bool stereo,
                           dynamic_array<HaloBatch>& batches);

    const dynamic_array<HaloRecord>& GetRecords() const { return m_Records; }
    HaloRecord* FindRecord(int handle);

private:
    static void OnTransformReplaced(const TransformAccess* transforms, size_t count);
    void SetRecordTransform(HaloRecord& record, Transform* transform);

    dynamic_array<HaloRecord> m_Records;
    TransformHierarchyChangeSystemHandle m_Systems[2] = {-1, -1};
};

// Writes a batch's 21 vertices per halo (position, colour, texture
// coordinate; 24 bytes each) as one strip: a fan of 8 triangles around each
// halo's centre, joined to the next halo by degenerate triangles. Colours of
// halos closer than twice their size fade; linear colour space converts them.
void BuildHaloGeometry(const HaloBatch& batch, bool linearColorSpace, uint8_t* vertices);

// Made at start-up by the graphics settings' class hook, destroyed at
// clean-up; null outside.
void CreateHaloManager();
void DestroyHaloManager();
HaloManager* GetHaloManager();
