#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

// A renderer that lives for one frame: code that wants something drawn
// without a scene component makes one, initialises it and hands it to an
// intermediate-renderer list (the renderer scene's, which every camera culls,
// or one camera's), which culls it like any other renderer and destroys it
// when trimmed. It draws with one material; subclasses add the geometry and
// the node's draw callbacks after FillRenderNode, and may set the property
// sheet (m_CustomProperties, one reference held).
//
// Threads: made and initialised on the main thread; FillRenderNode runs
// where the node preparation fills nodes (it resolves the material, so on the
// main thread).
class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    // Releases the property sheet.
    ~IntermediateRenderer() override;

    // Material, layer (0 for a layer above 31), shadow casting mode and
    // receive-shadows flag (the visible bit set), world matrix and its
    // transform type, and the bounds: local as given and world transformed by
    // the matrix, or both empty at the origin when any local bound is not a
    // finite number.
    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, InstanceID material, uint32_t layer, uint32_t shadowCastingMode,
                    bool receiveShadows);

    // Base data, the one property sheet, no LOD mask and no instance id, no
    // probe usage, the material; the draw callbacks and their data are left
    // zero for the subclass. Answers the context's node index.
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override;
    int32_t GetLayer() const override { return static_cast<int32_t>(m_Layer); }
    int32_t GetMaterialCount() const override { return 1; }
    InstanceID GetMaterialInstanceID(int32_t index) const override
    {
        (void)index;
        return m_Material;
    }

    InstanceID GetMaterial() const { return m_Material; }

protected:
    InstanceID m_Material = kInstanceIDNone;
    uint32_t m_Layer = 0;
};
