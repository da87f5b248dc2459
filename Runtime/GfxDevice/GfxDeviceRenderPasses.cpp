/*
 * Checks a render pass, keeps a copy of it in m_RenderPass, and plays its subpasses one after
 * another through ordinary render-target calls. BeginRenderPass validates and stores the pass,
 * NextSubPass moves m_CurrentSubPassIndex forward, and EndRenderPass closes it; an index of -1
 * means no pass is open. The base Impl methods work out the load and store actions of all
 * subpasses once at the start, then bind, clear and set input textures for the current one.
 * Multisample resolves wait until the pass ends.
 */
#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Render targets, render-pass validation, and render passes on devices
// without native ones: each subpass becomes a render-target set-up, clears and
// frame-buffer-fetch textures.

void GfxDevice::ValidateRenderTargets(const RenderTargetSetup& setup)
{
    // The target arrays are indexed up to colorCount, so the count is checked before the loop
    // reads them.
    CheckOrReturn(setup.colorCount >= 0 && setup.colorCount <= 8, "SetRenderTargets: Invalid color render target count");
    for (int i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] != nullptr && !setup.color[i]->isColor)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (setup.depth != nullptr && setup.depth->isColor)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    // Reached only when every check has passed, so a rejected setup leaves the recorded selection
    // and the bound targets as they were. Besides validating, this method does the actual binding.
    m_ActiveRenderTargetSelection[0] = setup.cubemapFace;
    m_ActiveRenderTargetSelection[1] = setup.mipLevel;
    m_ActiveRenderTargetSelection[2] = setup.depthSlice;
    m_StateDirty = true;
    SetRenderTargets(setup);
}

namespace
{
bool IsAttachmentIndexValid(int32_t index, size_t attachmentCount)
{
    return index >= 0 && static_cast<size_t>(index) < attachmentCount;
}

// The indices every subpass names must lie inside the attachments, and a
// subpass writes at most 8 colour attachments.
bool ValidateSubPassIndices(const RenderPassSetup& setup)
{
    const size_t count = setup.attachments.size();
    // An index of -1 means the pass has no depth attachment and is accepted. Depth belongs to the
    // whole pass, so a bad index is reported against subpass 0.
    if (setup.depthAttachmentIndex != -1 && !IsAttachmentIndexValid(setup.depthAttachmentIndex, count))
    {
        ErrorString(Format("BeginRenderPass: Attachment index %d out of range in subpass %d", setup.depthAttachmentIndex, 0).c_str());
        return false;
    }
    for (size_t j = 0; j < setup.subPasses.size(); ++j)
    {
        const SubPassDesc& subPass = setup.subPasses[j];
        if (subPass.colors.size() > static_cast<size_t>(kMaxSubPassColorAttachments))
        {
            ErrorString(
                Format("BeginRenderPass: Too many color attachments (%d) in subpass %d", static_cast<int>(subPass.colors.size()), static_cast<int>(j))
                    .c_str());
            return false;
        }
        // Colours and inputs go through the same range check: with 3 attachments, index 2 passes
        // and index 3 or -1 fails.
        for (const dynamic_array<int32_t>* list : {&subPass.colors, &subPass.inputs})
        {
            for (int32_t index : *list)
            {
                if (!IsAttachmentIndexValid(index, count))
                {
                    ErrorString(Format("BeginRenderPass: Attachment index %d out of range in subpass %d", index, static_cast<int>(j)).c_str());
                    return false;
                }
            }
        }
    }
    return true;
}
} // namespace

// Returns false at the first problem, after logging it. The order matters: surfaces are proved
// non-null first, then indices are proved in range, and only then do the last checks follow an
// index to its surface.
bool GfxDevice::ValidateRenderPass(const RenderPassSetup& setup)
{
    if (setup.attachments.empty())
    {
        ErrorString("BeginRenderPass: No attachments specified");
        return false;
    }
    if (setup.subPasses.empty())
    {
        ErrorString("BeginRenderPass: No subpasses specified");
        return false;
    }
    int referenceWidth = 0;
    int referenceHeight = 0;
    int referenceSamples = 0;
    for (size_t i = 0; i < setup.attachments.size(); ++i)
    {
        const RenderSurfaceBase* surface = setup.attachments[i].surface;
        if (surface == nullptr)
        {
            ErrorString("BeginRenderPass: Attachment surface == NULL");
            return false;
        }
        // The reference is the first surface with a non-zero size. With 0x0, 1920x1080 and
        // 1280x720, the second replaces the first as reference and the third fails against it. A
        // later surface of zero width or height is left out of both the size and the sample
        // comparison.
        if (i == 0 || referenceWidth == 0 || referenceHeight == 0)
        {
            referenceWidth = surface->width;
            referenceHeight = surface->height;
            referenceSamples = surface->samples;
            continue;
        }
        if (surface->width == 0 || surface->height == 0)
            continue;
        if (surface->width != referenceWidth || surface->height != referenceHeight)
        {
            ErrorString(Format("BeginRenderPass: Attachment resolutions must match: (%dx%d) vs (%dx%d) in attachment %d", referenceWidth,
                               referenceHeight, surface->width, surface->height, static_cast<int>(i))
                            .c_str());
            return false;
        }
        if (surface->samples != referenceSamples)
        {
            ErrorString("BeginRenderPass: Attachment AA sample counts must match");
            return false;
        }
    }
    // Must come before the checks below, which index the attachments without testing the range
    // again.
    if (!ValidateSubPassIndices(setup))
        return false;
    if (setup.depthAttachmentIndex != -1 && setup.attachments[setup.depthAttachmentIndex].surface->isColor)
    {
        ErrorString("BeginRenderPass: Cannot use color surface as depth attachment");
        return false;
    }
    for (const SubPassDesc& subPass : setup.subPasses)
    {
        for (int32_t index : subPass.colors)
        {
            if (!setup.attachments[index].surface->isColor)
            {
                ErrorString("BeginRenderPass: Cannot use depth surface as color attachment");
                return false;
            }
        }
    }
    return true;
}

// A pass that fails validation changes nothing: the stored pass and the current subpass index keep
// their values.
void GfxDevice::BeginRenderPass(const RenderPassSetup& setup)
{
    if (!ValidateRenderPass(setup))
        return;
    // The setup may be the stored pass itself, in which case there is nothing to copy. Otherwise
    // the copy lets later subpasses and the final resolves work without the caller's setup.
    if (&setup != &m_RenderPass)
    {
        m_RenderPass.attachments = setup.attachments;
        m_RenderPass.subPasses = setup.subPasses;
        m_RenderPass.depthAttachmentIndex = setup.depthAttachmentIndex;
    }
    m_DepthAttachmentIndex = setup.depthAttachmentIndex;
    // Set before the Impl call, because the base implementation reads this index to choose the
    // subpass to bind.
    m_CurrentSubPassIndex = 0;
    BeginRenderPassImpl(&m_RenderPass);
}

void GfxDevice::NextSubPass()
{
    // This test must precede the size test below: -1 cast to size_t plus 1 wraps to 0, which would
    // look like a valid next subpass.
    if (m_CurrentSubPassIndex == -1)
    {
        ErrorString("NextSubPass: Not inside a renderpass");
        return;
    }
    // With 2 subpasses, the call at index 0 moves to 1 and a further call is an error that leaves
    // the index at 1.
    if (static_cast<size_t>(m_CurrentSubPassIndex) + 1 >= m_RenderPass.subPasses.size())
    {
        ErrorString("NextSubPass: Already at the last subpass");
        return;
    }
    ++m_CurrentSubPassIndex;
    NextSubPassImpl();
}

void GfxDevice::EndRenderPass(int flags)
{
    if (m_CurrentSubPassIndex == -1)
    {
        ErrorString("EndRenderPass: Not inside a renderpass");
        return;
    }
    // Runs while the index still marks the pass as open; the reset to -1 comes after it. Ending is
    // accepted at any subpass, not just the last.
    EndRenderPassImpl(flags);
    m_CurrentSubPassIndex = -1;
}

namespace
{
// Records which subpasses write an attachment as colour and whether one reads it as input.
// ComputeSubPassActions fills it for the whole pass before any action is chosen.
struct AttachmentUsage
{
    // Starts high so that std::min takes the first subpass that writes the attachment. If none
    // does, it stays high and the attachment counts as not yet used.
    int32_t firstUse = 0x7FFFFFF;
    int32_t lastUse = 0;
    bool input = false;
};

// Turns the action for the whole pass into one for a single subpass, so that later subpasses keep
// what earlier ones wrote. An attachment cleared by the pass and written in subpasses 0 and 2 gets
// clear in 0 (0 >= 0) and load in 2. Don't-care follows the same pattern, and other actions pass
// through unchanged.
int32_t SubPassLoadAction(int32_t action, const AttachmentUsage& usage, int32_t subPass)
{
    if (action == kLoadActionClear)
        return usage.firstUse >= subPass ? kLoadActionClear : kLoadActionLoad;
    if (action == kLoadActionDontCare)
        return usage.firstUse < subPass ? kLoadActionLoad : kLoadActionDontCare;
    return action;
}

// Resolves happen when the pass ends, so a subpass only stores. Contents not
// needed are still stored when an earlier or later subpass uses them, or a
// subpass reads them.
int32_t SubPassStoreAction(int32_t action, const AttachmentUsage& usage, int32_t subPass)
{
    if (action == kStoreActionResolve || action == kStoreActionStoreAndResolve)
        return kStoreActionStore;
    // Contents are dropped only if this is the sole subpass to write the attachment and none reads
    // it. Written in subpasses 0 and 1, it is stored in both: in 0 because lastUse is 1, in 1
    // because firstUse is 0.
    if (action == kStoreActionDontCare)
        return usage.firstUse < subPass || usage.lastUse > subPass || usage.input ? kStoreActionStore : kStoreActionDontCare;
    return action;
}
} // namespace

// Works in two sweeps, since a store action depends on later subpasses: the first gathers usage
// over the whole pass, the second derives the actions for each subpass.
void GfxDevice::ComputeSubPassActions()
{
    const RenderPassSetup& pass = m_RenderPass;
    const int32_t subPassCount = static_cast<int32_t>(pass.subPasses.size());
    dynamic_array<AttachmentUsage> usage(kMemTempAlloc);
    usage.resize_initialized(pass.attachments.size(), AttachmentUsage());
    if (m_DepthAttachmentIndex != -1)
    {
        // Depth stays bound in every subpass, so it counts as used from the first to the last. A
        // cleared depth is therefore cleared in subpass 0 and loaded afterwards, and a don't-care
        // store takes effect only in a pass with a single subpass.
        usage[m_DepthAttachmentIndex].firstUse = 0;
        usage[m_DepthAttachmentIndex].lastUse = subPassCount - 1;
    }
    for (int32_t j = 0; j < subPassCount; ++j)
    {
        for (int32_t index : pass.subPasses[j].inputs)
            usage[index].input = true;
        for (int32_t index : pass.subPasses[j].colors)
        {
            usage[index].firstUse = std::min(usage[index].firstUse, j);
            usage[index].lastUse = std::max(usage[index].lastUse, j);
        }
    }

    // One entry per subpass, at the same position as in m_RenderPass.subPasses; colorLoad and
    // colorStore inside it run parallel to the subpass's colour list.
    m_SubPassActions.resize_initialized(static_cast<size_t>(subPassCount), SubPassActions());
    for (int32_t j = 0; j < subPassCount; ++j)
    {
        const SubPassDesc& subPass = pass.subPasses[j];
        SubPassActions& actions = m_SubPassActions[j];
        actions.colorLoad.resize_uninitialized(subPass.colors.size());
        actions.colorStore.resize_uninitialized(subPass.colors.size());
        for (size_t k = 0; k < subPass.colors.size(); ++k)
        {
            const int32_t index = subPass.colors[k];
            actions.colorLoad[k] = SubPassLoadAction(pass.attachments[index].loadAction, usage[index], j);
            actions.colorStore[k] = SubPassStoreAction(pass.attachments[index].storeAction, usage[index], j);
        }
        if (m_DepthAttachmentIndex != -1)
        {
            const RenderPassAttachment& depth = pass.attachments[m_DepthAttachmentIndex];
            actions.depthLoad = SubPassLoadAction(depth.loadAction, usage[m_DepthAttachmentIndex], j);
            actions.depthStore = SubPassStoreAction(depth.storeAction, usage[m_DepthAttachmentIndex], j);
        }
        else
        {
            // Defaults for a pass without depth; NextSubPassImpl reads these two only when there
            // is a depth attachment.
            actions.depthLoad = kLoadActionLoad;
            actions.depthStore = kStoreActionStore;
        }
    }
}

// The argument is ignored because BeginRenderPass has already stored the pass in m_RenderPass. The
// actions must be computed first, since NextSubPassImpl finds its entry among them.
void GfxDevice::BeginRenderPassImpl(const RenderPassSetup*)
{
    ComputeSubPassActions();
    NextSubPassImpl();
}

// Sets up the subpass that m_CurrentSubPassIndex already points to; it does not move the index.
// The first subpass and all later ones take this same path.
void GfxDevice::NextSubPassImpl()
{
    if (m_CurrentSubPassIndex < 0 || static_cast<size_t>(m_CurrentSubPassIndex) >= m_SubPassActions.size())
        return;
    const RenderPassSetup& pass = m_RenderPass;
    const SubPassDesc& subPass = pass.subPasses[m_CurrentSubPassIndex];
    const SubPassActions& actions = m_SubPassActions[m_CurrentSubPassIndex];

    RenderTargetSetup setup = {};
    setup.colorCount = static_cast<int32_t>(subPass.colors.size());
    // Stays at -1 when the subpass has no colour attachment, as only the first colour replaces it.
    setup.cubemapFace = -1;
    uint32_t clearFlags = 0;
    ColorRGBAf clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (size_t k = 0; k < subPass.colors.size(); ++k)
    {
        const RenderPassAttachment& attachment = pass.attachments[subPass.colors[k]];
        setup.color[k] = attachment.surface;
        setup.colorLoadAction[k] = static_cast<uint8_t>(actions.colorLoad[k]);
        setup.colorStoreAction[k] = static_cast<uint8_t>(actions.colorStore[k]);
        // A setup holds a single face, mip and slice, so the first colour attachment decides them
        // for all targets.
        if (k == 0)
        {
            setup.cubemapFace = GetSelectionCubeFace(attachment.targetSelection);
            setup.mipLevel = GetSelectionMipLevel(attachment.targetSelection);
            setup.depthSlice = GetSelectionDepthSlice(attachment.targetSelection);
        }
        // Tests the action computed for this subpass, not the attachment's own, so an attachment
        // first written earlier is not cleared again.
        if (actions.colorLoad[k] == kLoadActionClear)
        {
            clearFlags |= 1;
            clearColor = ColorRGBAf(attachment.clearValue[0], attachment.clearValue[1], attachment.clearValue[2], attachment.clearValue[3]);
        }
    }
    // Read-only depth is chosen per subpass, so the same depth surface can be writable in one and
    // read-only in the next.
    setup.flags = kRenderTargetFromSubPass | (subPass.readOnlyDepth ? kRenderTargetReadOnlyDepth : 0);
    float clearDepth = 1.0f;
    uint32_t clearStencil = 0;
    if (m_DepthAttachmentIndex != -1)
    {
        const RenderPassAttachment& depth = pass.attachments[m_DepthAttachmentIndex];
        setup.depth = depth.surface;
        setup.depthLoadAction = static_cast<uint8_t>(actions.depthLoad);
        setup.depthStoreAction = static_cast<uint8_t>(actions.depthStore);
        clearDepth = depth.GetClearDepth();
        clearStencil = depth.GetClearStencil();
        if (actions.depthLoad == kLoadActionClear)
            clearFlags |= 6;
    }
    // The targets must be bound before Clear, which takes no surface and so works on what is
    // bound. Without a clearing attachment the flags stay 0 and the call is skipped.
    ValidateRenderTargets(setup);
    if (clearFlags != 0)
        Clear(clearFlags, clearColor, clearDepth, clearStencil);

    const GfxDeviceServices& services = GetGfxDeviceServices();
    // Setting input textures is the last step, so a device without this service simply ends here
    // with its targets bound and cleared.
    if (services.setGlobalShaderTexture == nullptr)
        return;
    // Limits the loop to the available input IDs; further inputs of the subpass get no texture.
    const size_t inputCount = std::min(subPass.inputs.size(), static_cast<size_t>(kFrameBufferInputCount));
    for (size_t i = 0; i < inputCount; ++i)
    {
        const RenderSurfaceBase* surface = pass.attachments[subPass.inputs[i]].surface;
        // Without a lookup service the texture is null, and the null is still passed on for that
        // input.
        Texture* texture = services.findTextureByID != nullptr ? services.findTextureByID(surface->textureID) : nullptr;
        services.setGlobalShaderTexture(m_FrameBufferInputIDs[i], texture, 0);
    }
}

// Resolves each attachment that asks for it once, after all drawing, which is why the subpasses
// themselves only store. The flags argument is not used.
void GfxDevice::EndRenderPassImpl(int)
{
    for (const RenderPassAttachment& attachment : m_RenderPass.attachments)
    {
        if (attachment.storeAction != kStoreActionResolve && attachment.storeAction != kStoreActionStoreAndResolve)
            continue;
        RenderSurfaceBase* surface = attachment.surface;
        // A failed check here or below logs an error and skips this attachment only, so the
        // remaining ones are still resolved.
        if (surface == nullptr || surface->resolveTarget == nullptr)
        {
            ErrorString("Error: Attempting to resolve render surface with no resolve target specified.");
            continue;
        }
        if (surface->samples <= 1)
        {
            ErrorString("Error: Attempting to resolve a render surface that isn't antialiased.");
            continue;
        }
        if (surface->isColor)
            ResolveColorSurface(surface, surface->resolveTarget);
        else
            ResolveDepthIntoTexture(surface, surface->resolveTarget);
    }
}
