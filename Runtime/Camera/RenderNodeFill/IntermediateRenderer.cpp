/*
 * Keeps the record of a renderer that lives for one frame and copies it into a render node.
 * Initialize writes flags, matrices and bounds into the shared renderer data, and FillRenderNode
 * later reads them from there, so Initialize has to come first. The fill starts with the base
 * data, and the sheet, probe and material steps then overwrite parts of what it reset.
 */
#include "Runtime/Camera/RenderNodeFill/IntermediateRenderer.h"

#include <cstring>

#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr uint32_t kHighestLayer = 31;
constexpr float kTransformTypeTolerance = 1e-5f;
// Bits 6-12 of the flags: shadow casting (6-7), receive shadows (8), the
// three bits after it and visible (12).
constexpr uint32_t kInitializedFlagsMask = 0x7Fu << 6;
constexpr uint32_t kShadowCastingShift = 6;
constexpr uint32_t kReceiveShadowsFlag = 1u << 8;

bool IsFinite(float value)
{
    // Infinity and NaN both have all exponent bits set: 1.0f is 0x3F800000 and passes, infinity is
    // 0x7F800000 and fails. The integer test also holds under compiler options that assume finite
    // floats.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

bool IsFiniteBox(const AABB& box)
{
    return IsFinite(box.m_Center.x) && IsFinite(box.m_Center.y) && IsFinite(box.m_Center.z) && IsFinite(box.m_Extent.x) &&
           IsFinite(box.m_Extent.y) && IsFinite(box.m_Extent.z);
}
} // namespace

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}

IntermediateRenderer::~IntermediateRenderer()
{
    if (m_CustomProperties != nullptr)
    {
        m_CustomProperties->Release();
        m_CustomProperties = nullptr;
    }
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, InstanceID material, uint32_t layer,
                                      uint32_t shadowCastingMode, bool receiveShadows)
{
    m_Material = material;
    m_Layer = layer > kHighestLayer ? 0 : layer;

    uint32_t& flags = m_RendererData.flags;
    // Bits outside 6-12 keep their value. Mode 1 with receiving shadows gives 0x40 | 0x100, plus
    // the visible bit.
    flags &= ~kInitializedFlagsMask;
    flags |= (shadowCastingMode & 3u) << kShadowCastingShift;
    if (receiveShadows)
        flags |= kReceiveShadowsFlag;
    flags |= kRendererVisibleFlag;

    TransformInfo& transform = m_RendererData.transformInfo;
    transform.worldMatrix = worldMatrix;
    // Nothing moves a one-frame renderer between frames.
    transform.prevWorldMatrix = worldMatrix;
    transform.transformType = static_cast<uint32_t>(ComputeTransformType(worldMatrix, kTransformTypeTolerance));
    if (IsFiniteBox(localBounds))
    {
        transform.localAABB = localBounds;
        transform.worldAABB = TransformAABB(localBounds, worldMatrix);
    }
    else
    {
        const AABB empty(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        transform.localAABB = empty;
        transform.worldAABB = empty;
    }
}

uint32_t IntermediateRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    RenderNode& node = queue.GetNode(context.nodeIndex);
    FillRenderNodeBase(*this, node, context.lodFade);
    // A one-entry list; when the sheet is null the node's sheet fields stay zero. Otherwise the
    // node takes a reference of its own, so it does not depend on the one the destructor releases.
    ShaderPropertySheet* sheet = m_CustomProperties;
    FillRenderNodeCustomProperties(&sheet, 1, *context.allocator, node);
    node.lodMask = 0;
    node.instanceID = 0;
    ClearProbeUsage(node);
    FillRenderNodeMaterials(*this, *context.allocator, node);
    ClearRenderNodeCustomDraw(node);
    return context.nodeIndex;
}
