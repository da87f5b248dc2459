/*
 * Implements a renderer component that keeps its width settings and its points in two
 * reference-counted blocks, which other holders may share. Writers therefore unshare a block
 * before changing it, and the setters here then report that the bounds changed. InitializeClass
 * connects the class to render node preparation, type updates, geometry job scheduling and
 * animation, and CleanupClass undoes those four in reverse order.
 */
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Animation/Binding/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRendererAnimation.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

VELTO_IMPLEMENT_OBJECT_CLASS(LineRenderer, LineRenderer::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(LineRenderer)
VELTO_IMPLEMENT_OBJECT_JSON_READ(LineRenderer)

namespace
{
// Motion vectors (bits 10-11), reflection probes (13-14) and light probes
// (15-17) are off for lines.
constexpr uint32_t kLineRendererClearedFlags = (3u << 10) | (3u << 13) | (7u << 15);

float GetAnimatedWidthMultiplier(Object& target)
{
    return static_cast<LineRenderer&>(target).GetParameters().widthMultiplier;
}

// Goes through GetWritableParameters, so animating one line leaves others that shared its block
// unchanged. The getter only reads and needs no private copy.
void SetAnimatedWidthMultiplier(Object& target, float value)
{
    static_cast<LineRenderer&>(target).GetWritableParameters().widthMultiplier = value;
}

// Null while no binding is registered, so it also serves as the registered flag for the two
// functions below.
GenericPropertyBindingT* s_AnimationBinding = nullptr;
} // namespace

void RegisterLineRendererAnimationBinding()
{
    IAnimationInterface* animation = GetAnimationInterface();
    // A repeated call keeps the existing binding. Without an animation interface nothing is
    // stored, so a later call can still register.
    if (animation == nullptr || s_AnimationBinding != nullptr)
        return;
    s_AnimationBinding =
        new (VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(GenericPropertyBindingT), alignof(GenericPropertyBindingT))) GenericPropertyBindingT();
    s_AnimationBinding->Register("m_Parameters.widthMultiplier", AnimationValueType::Float(), &GetAnimatedWidthMultiplier,
                                 &SetAnimatedWidthMultiplier, 0);
    animation->RegisterBinding(TypeOf<LineRenderer>(), kLineRendererGenericBindingKind, s_AnimationBinding);
}

void UnregisterLineRendererAnimationBinding()
{
    if (s_AnimationBinding == nullptr)
        return;
    // The object was built by placement new in a labelled block, so it is destroyed by hand and
    // freed under the same label; delete would not match. Clearing the pointer lets registration
    // run again.
    s_AnimationBinding->~GenericPropertyBindingT();
    VELTO_FREE(kMemAnimation, s_AnimationBinding);
    s_AnimationBinding = nullptr;
}

const GenericPropertyBindingT* GetLineRendererAnimationBinding()
{
    return s_AnimationBinding;
}

// The transform job of type 6 (LineRendererUpdates.cpp).
void RegisterLineRendererTypeUpdates();
void UnregisterLineRendererTypeUpdates();

// Create hands over a reference to each block, which the destructor gives back with Release.
LineRenderer::LineRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererLine, label, mode), m_Parameters(LineParameters::Create(label)), m_Positions(LinePositions::Create(label))
{
    // The mask is 0xC00 | 0x6000 | 0x38000 = 0x3EC00. Flags outside it keep what the base
    // constructor set.
    m_RendererData.flags &= ~kLineRendererClearedFlags;
}

LineRenderer::~LineRenderer()
{
    m_Parameters->Release();
    m_Positions->Release();
}

// Unshare may return a different block from the one passed in, so its result has to be stored
// back.
void LineRenderer::MakeBlocksPrivate()
{
    m_Parameters = LineParameters::Unshare(m_Parameters);
    m_Positions = LinePositions::Unshare(m_Positions);
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = 1;
    // Unshared before clear(), which would otherwise empty the points of other holders too. The
    // default line is one unit long, along z.
    m_Positions = LinePositions::Unshare(m_Positions);
    m_Positions->points.clear();
    m_Positions->points.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    m_Positions->points.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    GetWritableParameters().Reset();
}

void LineRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    GetWritableParameters().CheckConsistency();
}

void LineRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    BoundsChanged();
}

// Use the reference at once: if the block is shared again, the next unshare may replace it.
LineParameters& LineRenderer::GetWritableParameters()
{
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

void LineRenderer::SetWidthMultiplier(float width)
{
    GetWritableParameters().widthMultiplier = width;
    BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool worldSpace)
{
    m_UseWorldSpace = worldSpace ? 1 : 0;
    BoundsChanged();
}

void LineRenderer::SetPosition(int32_t index, const Vector3f& point)
{
    m_Positions = LinePositions::Unshare(m_Positions);
    // With two points, indices 0 and 1 are written, while -1 and 2 log an error and leave the
    // points alone. SetPosition does not grow the list.
    if (index < 0 || static_cast<size_t>(index) >= m_Positions->points.size())
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    else
        m_Positions->points[static_cast<size_t>(index)] = point;
    BoundsChanged();
}

void LineRenderer::SetPositions(const Vector3f* points, size_t count)
{
    m_Positions = LinePositions::Unshare(m_Positions);
    // Replaces the whole list, so the line has exactly count points afterwards.
    m_Positions->points.assign(points, points + count);
    BoundsChanged();
}

void LineRenderer::InitializeClass()
{
    // Lets data saved under the field name m_WorldSpace load into m_UseWorldSpace.
    RegisterFieldRenaming("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterRendererPrepareCallbacks(kRendererLine, &LineRenderer::PrepareRenderNodes, &LineRenderer::PrepareRenderNodesJob);
    RegisterLineRendererTypeUpdates();
    auto& callbacks = GetGlobalCallbacks().visibleRenderersType6;
    // The test keeps a repeated initialisation from adding the callback twice.
    if (!callbacks.IsRegistered(&LineRenderer::ScheduleGeometryJobs))
        callbacks.Register(&LineRenderer::ScheduleGeometryJobs);
    RegisterLineRendererAnimationBinding();
}

void LineRenderer::CleanupClass()
{
    UnregisterLineRendererAnimationBinding();
    GetGlobalCallbacks().visibleRenderersType6.Unregister(&LineRenderer::ScheduleGeometryJobs);
    UnregisterLineRendererTypeUpdates();
    // Registering a null pair takes the place of the callbacks set in InitializeClass.
    RegisterRendererPrepareCallbacks(kRendererLine, nullptr, nullptr);
}
