#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Matrix4x4.h"

class Material;
class PagedBuffer;
class RenderNodeQueue;
class SharedMaterialData;

// What a projector node draws with, kept in its queue's pages: the
// projector's texture, distance and clip matrices (each applied after an
// affected node's world matrix), the world-to-clip matrix its frustum was
// culled with, the material (one reference to its built data held until the
// node's clean-up) with its active subshader's pass count, and the affected
// nodes of the queue.
struct ProjectorDrawData
{
    Matrix4x4f projectorMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f clipMatrix;
    Matrix4x4f worldToClipMatrix;
    Material* material;
    uint32_t reserved;
    uint32_t passCount;
    SharedMaterialData* sharedMaterialData;
    const int32_t* affectedNodes;
    int32_t affectedNodeCount;
};

// Projects its material onto the renderers inside its own view frustum
// (decals, blob shadows). While enabled it is listed in the render manager's
// ordered set under its key, the render queue of its material when it was
// enabled; a camera's node preparation asks each listed projector in key
// order for one custom-draw node (AddRenderNode).
//
// Threads: main thread; the node callbacks run where the camera's passes
// draw.
class Projector : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Projector, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    static constexpr int32_t kPersistentTypeID = 119;

    Projector(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    void Reset() override;
    void CheckConsistency() override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    Material* GetMaterial() const;
    void SetMaterial(InstanceID material) { m_Material.SetInstanceID(material); }

    // Orthographic: left -size x aspect to right size x aspect, bottom -size
    // to top size; else the perspective of the field of view and aspect.
    Matrix4x4f GetProjectionMatrix() const;
    // The four matrices, the material and its pass count into the draw data.
    void ComputeMatrices(Material& material, ProjectorDrawData& data);
    // Fills the node at nodeIndex of the queue when the material resolves,
    // the current camera (if any) sees the projector's layer and has no
    // replacement shader, and some prepared node outside the ignored layers
    // touches the frustum; the draw data and the affected nodes go to the
    // buffer (on the queue's pages). False, the queue untouched, otherwise.
    bool AddRenderNode(int32_t key, int32_t nodeIndex, RenderNodeQueue& queue, PagedBuffer& buffer);

    // The key the projector is listed under while enabled.
    int32_t GetManagerKey() const { return m_ManagerKey; }

    // The node callbacks: for each affected node, the built-in projector
    // matrices and the node's world matrix are set, then each pass of the
    // material draws the node's sub-meshes whose material's shader is not
    // tagged "IGNOREPROJECTOR"; the clean-up drops the material reference.
    static void RenderNodeCallback(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex);
    static void CleanupNodeCallback(RenderNodeQueue& queue, uint32_t nodeIndex);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    BitField m_IgnoreLayers{0u};
    PPtr<Material> m_Material;
    // The key of the set entry while listed; -1 when not listed.
    int32_t m_ManagerKey = -1;
};

// The ignored layers as stored: a "BitField" of "m_Bits".
struct ProjectorLayerMaskField
{
    uint32_t& bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(bits, "m_Bits"); }
};

template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material");
    ProjectorLayerMaskField ignoreLayers{m_IgnoreLayers.m_Bits};
    transfer.Transfer(ignoreLayers, "m_IgnoreLayers");
}

void RegisterClass_Projector(const char* moduleName);

// The enabled projectors in key order (the render manager's ordered set):
// their count and the node of the one at a position; the node preparation's
// projector services.
int32_t GetProjectorCount();
int32_t AddProjectorRenderNode(int32_t position, RenderNodeQueue& queue, int32_t nodeIndex, PagedBuffer& buffer);
