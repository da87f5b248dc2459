/*
 * Turns render state requests into GL calls, leaving out those that would repeat what m_State, the
 * record of what was last applied, already holds. Blend, depth, stencil and raster setters compare
 * the requested object with the recorded one by address, then send the fields that differ. Derived
 * variants (masked colour, added bias, forced culling, writable masks for a clear) are fetched
 * from m_State as well, so they go through the same comparison. Viewport and scissor rectangles
 * are handed to the current framebuffer cache, and nothing is forwarded while there is none. The
 * clear goes through the ordinary setters first, which keeps the record true for the draw that
 * follows.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/PropertyNameLookup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Logging/LogAssert.h"

// The device's render state: state objects and their application, winding
// and culling, sRGB writes, transforms, viewport and scissor, programs, the
// clear, and the single-pass stereo implementation's operations.

namespace
{
// The cast is unchecked: the pointer must be one that CreateBlendState handed out. Null stays
// null, which SetBlendState relies on for its default.
const DeviceBlendStateGLES* AsBlendGLES(const DeviceBlendState* state)
{
    return static_cast<const DeviceBlendStateGLES*>(state);
}

// Without the indexed call the index is ignored and the mask applies to all draw buffers at once.
void ApplyColorMask(GLApi& api, int index, uint8_t mask, bool indexed)
{
    // Bit 3 is red and bit 0 alpha: a mask of 9 (8 + 1) writes red and alpha and leaves green and
    // blue alone, 15 writes all four.
    const GLboolean r = (mask & 8) != 0, g = (mask & 4) != 0, b = (mask & 2) != 0, a = (mask & 1) != 0;
    if (indexed && api.glColorMaski != nullptr)
        api.glColorMaski(static_cast<GLuint>(index), r, g, b, a);
    else
        api.glColorMask(r, g, b, a);
}
} // namespace

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    return m_State.GetBlendState(state);
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return m_State.GetDepthState(state);
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return m_State.GetStencilState(state);
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return m_State.GetRasterState(state);
}

// Null selects the default state, and nothing happens if there is none yet. The state that ends up
// recorded may be a masked variant of the requested one, so a caller cannot expect
// m_State.blendState to equal its argument.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* requested)
{
    const DeviceBlendStateGLES* state = AsBlendGLES(requested);
    if (state == nullptr)
        state = m_State.defaultBlendState;
    if (state == nullptr)
        return;
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    const RenderTargetSetup* active = cache != nullptr ? &cache->GetActiveTargets() : nullptr;
    const bool proxyColor = active != nullptr && active->colorCount > 0 && active->color[0] != nullptr &&
                            (active->color[0]->flags & kSurfaceGLProxy) != 0;
    // While the first colour target is a proxy, the same state with all write masks at 0 takes the
    // place of the requested one. The choice is made when the state is set, from the targets
    // active at that moment.
    if (proxyColor)
    {
        GfxBlendState masked = state->sourceState;
        for (GfxBlendTargetState& target : masked.renderTargets)
            target.writeMask = 0;
        state = m_State.GetBlendState(masked);
    }
    // A state that writes no colour is applied as it is: stencil writers
    // (the UI's masks and their undoing passes) draw nothing visible.
    const DeviceBlendStateGLES* previous = m_State.blendState;
    if (state == previous)
        return;
    // The record changes before the GL calls; the comparisons below therefore work from the local
    // previous pointer.
    m_State.blendState = state;

    const GraphicsCaps& caps = m_Api.GetCaps();
    const GLBlendState& gl = state->gl;
    // Per-target blending needs four things at once: blending in use, a state that asks for it,
    // the capability and the loaded entry point. Otherwise target 0's settings go out through the
    // calls that affect all targets.
    const bool independent = gl.blendingActive && state->sourceState.separateMRTBlend != 0 && caps.hasIndependentBlend &&
                             m_Api.glBlendFuncSeparatei != nullptr;
    // Clamped so that the loop runs at least once, also with no colour target, and stays within
    // the eight target entries.
    const int targets = independent && active != nullptr ? std::clamp(active->colorCount, 1, 8) : 1;
    for (int i = 0; i < targets; ++i)
    {
        const GLBlendState::Target& target = gl.targets[i];
        const uint8_t mask = state->sourceState.renderTargets[i].writeMask;
        // The blendingActive comparison matters: factors and equations are not sent while blending
        // is off, so equal target entries do not prove that GL has them. Going from an unblended
        // to a blended state must send them even if the entries match.
        const bool changed = previous == nullptr || std::memcmp(&previous->gl.targets[i], &target, sizeof(target)) != 0 ||
                             previous->sourceState.renderTargets[i].writeMask != mask || previous->gl.blendingActive != gl.blendingActive;
        if (!changed)
            continue;
        ApplyColorMask(m_Api, i, mask, independent);
        if (!gl.blendingActive)
            continue;
        const bool extended = (target.operationKind & 2) != 0;
        // Equal equations take the single-equation call, the only form that accepts GL's advanced
        // blend equations; the separate form is for differing colour and alpha equations, or
        // extended operations without that capability.
        const bool separate = target.colorEquation != target.alphaEquation || (extended && !caps.hasBlendAdvanced);
        if (independent)
        {
            m_Api.glBlendFuncSeparatei(i, target.srcFactor, target.dstFactor, target.srcAlphaFactor, target.dstAlphaFactor);
            if (separate)
                m_Api.glBlendEquationSeparatei(i, target.colorEquation, target.alphaEquation);
            else
                m_Api.glBlendEquationi(i, target.colorEquation);
        }
        else
        {
            m_Api.glBlendFuncSeparate(target.srcFactor, target.dstFactor, target.srcAlphaFactor, target.dstAlphaFactor);
            if (separate)
                m_Api.glBlendEquationSeparate(target.colorEquation, target.alphaEquation);
            else
                m_Api.glBlendEquation(target.colorEquation);
        }
    }
    if (gl.blendingActive)
        m_Api.EnableCap(kGLCapBlend);
    else
        m_Api.DisableCap(kGLCapBlend);
    if (state->sourceState.alphaToMask != 0)
        m_Api.EnableCap(kGLCapSampleAlphaToCoverage);
    else
        m_Api.DisableCap(kGLCapSampleAlphaToCoverage);
}

// Null leaves the current state in place, unlike SetBlendState, which falls back to the default.
// With no previous state both fields are sent, since nothing is known about what GL holds.
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* requested)
{
    const DeviceDepthStateGLES* state = static_cast<const DeviceDepthStateGLES*>(requested);
    if (state == nullptr || state == m_State.depthState)
        return;
    const DeviceDepthStateGLES* previous = m_State.depthState;
    if (previous == nullptr || previous->depthFunc != state->depthFunc)
        m_Api.glDepthFunc(state->depthFunc);
    if (previous == nullptr || previous->sourceState.depthWrite != state->sourceState.depthWrite)
        m_Api.glDepthMask(state->sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    m_State.depthState = state;
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* requested, int stencilRef)
{
    const DeviceStencilStateGLES* state = static_cast<const DeviceStencilStateGLES*>(requested);
    // The reference value is part of the comparison because GL takes it together with the stencil
    // function: the same state object with reference 2 instead of 1 still has to be sent.
    if (state == nullptr || (state == m_State.stencilState && stencilRef == m_State.stencilReference))
        return;
    m_Api.SetStencilState(state->sourceState, stencilRef);
    m_State.stencilState = state;
    m_State.stencilReference = stencilRef;
    m_StencilRef = stencilRef;
}

// Adds the device-wide bias and the forced cull mode to a state. The second step starts from the
// result of the first, so both can apply together; with neither set the argument is returned
// unchanged.
const DeviceRasterStateGLES* GfxDeviceGLES::DeriveRasterState(const DeviceRasterStateGLES* state)
{
    if (m_DepthBias != 0.0f || m_SlopeDepthBias != 0.0f)
    {
        GfxRasterState biased = state->sourceState;
        // The cast drops the fraction towards zero: a device bias of 1.9 on a state with bias 2
        // gives 3, while the slope bias keeps its fraction.
        biased.depthBias += static_cast<int32_t>(m_DepthBias);
        biased.slopeScaledDepthBias += m_SlopeDepthBias;
        state = m_State.GetRasterState(biased);
    }
    // A value of -1 means that no cull mode is forced and the state's own one counts.
    if (m_ForcedCullMode != -1)
    {
        GfxRasterState culled = state->sourceState;
        culled.cullMode = m_ForcedCullMode;
        state = m_State.GetRasterState(culled);
    }
    return state;
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* requested)
{
    const DeviceRasterStateGLES* state = static_cast<const DeviceRasterStateGLES*>(requested);
    if (state == nullptr)
        return;
    // The request is kept apart from the derived state in m_State. Deriving again from an already
    // derived state would add the bias twice and could not bring back the cull mode after a forced
    // one is lifted.
    m_RequestedRasterState = state;
    state = DeriveRasterState(state);
    const DeviceRasterStateGLES* previous = m_State.rasterState;
    if (state == previous)
        return;
    m_State.rasterState = state;
    const GfxRasterState& now = state->sourceState;
    if (previous == nullptr || previous->sourceState.cullMode != now.cullMode)
        m_Api.SetCullMode(now.cullMode);
    // Depth clamping replaces clipping against the near and far planes, hence the inversion:
    // depthClip 0 turns the clamp on. Without the capability the field has no effect.
    if (m_Api.GetCaps().gles.hasDepthClamp && (previous == nullptr || previous->sourceState.depthClip != now.depthClip))
    {
        if (now.depthClip == 0)
            m_Api.EnableCap(kGLCapDepthClamp);
        else
            m_Api.DisableCap(kGLCapDepthClamp);
    }
    if (previous == nullptr || previous->sourceState.depthBias != now.depthBias ||
        previous->sourceState.slopeScaledDepthBias != now.slopeScaledDepthBias)
    {
        // A bias pushes away from the viewer: towards 0 with reversed depth.
        const float sign = m_Api.GetCaps().usesReverseZ ? -1.0f : 1.0f;
        // GL takes the slope factor first and the constant units second. A bias of 2 with slope
        // 1.5 is sent as (1.5, 2), and as (-1.5, -2) with reversed depth.
        m_Api.glPolygonOffset(sign * now.slopeScaledDepthBias, sign * static_cast<float>(now.depthBias));
        if (now.depthBias != 0 || now.slopeScaledDepthBias != 0.0f)
            m_Api.EnableCap(kGLCapPolygonOffsetFill);
        else
            m_Api.DisableCap(kGLCapPolygonOffsetFill);
    }
}

// Runs the last request through the derivation again, for when the forced cull mode has changed
// but the requested state has not. Before the first request there is nothing to reapply.
void GfxDeviceGLES::ReapplyRasterState()
{
    if (m_RequestedRasterState != nullptr)
        SetRasterState(m_RequestedRasterState);
}

void GfxDeviceGLES::SetForcedCullMode(int cullMode)
{
    m_ForcedCullMode = cullMode;
    m_StateDirty = true;
    ReapplyRasterState();
}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Each of the two flags reverses the winding, so two of them cancel out: with both or neither
    // set the front face is clockwise, with exactly one it is counter-clockwise.
    m_Api.glFrontFace(m_State.projectionFlipped == m_InvertedWinding ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetProjectionFlipped(bool flipped)
{
    if (flipped == m_State.projectionFlipped)
        return;
    m_State.projectionFlipped = flipped;
    m_ProjectionFlipped = flipped;
    m_StateDirty = true;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetInvertedWinding(bool inverted)
{
    if (inverted == m_InvertedWinding)
        return;
    m_InvertedWinding = inverted;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_SRGBWriteRequested = enable;
    ApplySRGBWrite();
}

// Works out the effective sRGB setting from the request and, on ES levels, the suppression that
// SetRenderTargets derives from the bound colour surfaces. Passing force skips the comparison with
// the recorded value and sends the capability again.
void GfxDeviceGLES::ApplySRGBWrite(bool force)
{
    const GraphicsCaps& caps = m_Api.GetCaps();
    if (!caps.hasSRGBReadWrite)
        return;
    const bool perTarget = IsGLESLevel(m_Level);
    const bool wanted = m_SRGBWriteRequested && (!perTarget || m_State.srgbSuppression == 0);
    if (wanted == m_State.srgbWriteApplied && !force)
        return;
    // Only desktop levels have a capability switched here; on other levels the outcome is merely
    // recorded.
    if (IsDesktopGLLevel(m_Level))
    {
        if (wanted)
            m_Api.EnableCap(kGLCapFramebufferSRGB);
        else
            m_Api.DisableCap(kGLCapFramebufferSRGB);
    }
    m_State.srgbWriteApplied = wanted;
}

// Reports what was requested, not what is in effect: it stays true while the current targets
// suppress the write.
bool GfxDeviceGLES::GetSRGBWrite()
{
    return m_Api.GetCaps().hasSRGBReadWrite && m_SRGBWriteRequested;
}

void GfxDeviceGLES::FlushDeviceState()
{
    const GraphicsCaps& caps = m_Api.GetCaps();
    // Advanced blending that is not coherent needs a barrier between overlapping draws, or a later
    // one may read destination colours from before the earlier one. Coherent implementations order
    // this themselves.
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.glBlendBarrier != nullptr)
        m_Api.glBlendBarrier();
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetWorldMatrix(matrix);
    m_State.worldMatrixChanged = true;
    // The generation entries count changes: 0 for the world matrix, 1 for the view and 2 for the
    // projection.
    ++m_MatrixGenerations[0];
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    // A view change puts the world matrix back to identity: a change of the
    // world only when it was not already.
    const bool worldWasIdentity = std::memcmp(m_WorldMatrix.m_Data, Matrix4x4f::identity.m_Data, sizeof(m_WorldMatrix.m_Data)) == 0;
    GfxThreadableDevice::SetViewMatrix(matrix);
    if (!worldWasIdentity)
        ++m_MatrixGenerations[0];
    ++m_MatrixGenerations[1];
    m_StereoState.UploadMonoView(m_BuiltinValues.GetMatrix(kShaderMatView), m_BuiltinValues.GetMatrix(kShaderMatInverseView),
                                 m_BuiltinValues.GetMatrix(kShaderMatViewProjection));
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxThreadableDevice::SetProjectionMatrix(matrix);
    ++m_MatrixGenerations[2];
    m_StereoState.UploadMonoProjection(m_BuiltinValues.GetMatrix(kShaderMatProjection));
}

// Marks view and projection as changed whatever the eye, then refreshes the stored pair of the eye
// named: eye 1 updates entry 1 only, kStereoEyeBoth updates entries 0 and 1.
void GfxDeviceGLES::UpdateStereoMatrices(int eye)
{
    m_MatrixChangeBits |= kGfxMatrixChangeView | kGfxMatrixChangeProjection;
    m_BuiltinValues.isDirty = true;
    for (int stored = 0; stored < 2; ++stored)
        if (eye == kStereoEyeBoth || eye == stored)
            m_StereoState.UpdateViewProjection(stored, true);
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // Recorded even when it is not forwarded, so GetViewport returns the last request. In
    // single-pass stereo the rectangle reaches the cache through ApplyViewport instead, which
    // leaves this record alone.
    m_State.viewport = rect;
    if (m_SinglePassStereo != 0)
        return;
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->SetViewport(rect);
}

RectInt GfxDeviceGLES::GetViewport()
{
    return m_State.viewport;
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (!m_State.scissorEnabled)
    {
        m_Api.EnableCap(kGLCapScissorTest);
        m_State.scissorEnabled = true;
    }
    m_State.scissor = rect;
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->SetScissor(rect);
}

// The rectangle stays recorded, so GetScissorRect still returns the last one; IsScissorEnabled
// tells whether it counts.
void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.scissorEnabled)
        return;
    m_Api.DisableCap(kGLCapScissorTest);
    m_State.scissorEnabled = false;
}

bool GfxDeviceGLES::IsScissorEnabled()
{
    return m_State.scissorEnabled;
}

RectInt GfxDeviceGLES::GetScissorRect()
{
    return m_State.scissor;
}

// Makes a GLSL program current and applies its values. Only entry 1 of each array is read, and
// each array may itself be null. Anything other than a GLSL program leaves no program active.
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const* programs, GpuProgramParameters* const* parameters, const uint8_t* const* values)
{
    const GLProgramServices& hooks = GetGLProgramServices();
    GpuProgram* program = programs != nullptr ? programs[1] : nullptr;
    GpuProgramParameters* block = parameters != nullptr ? parameters[1] : nullptr;
    if (program != nullptr && hooks.isGLSLProgram != nullptr && hooks.isGLSLProgram(program))
    {
        m_State.activeProgram = program;
        m_State.activeParameters = block;
        // The new program's values bind its own constant buffers.
        m_ConstantBuffers.ClearBindings();
        if (hooks.applyProgram != nullptr)
            hooks.applyProgram(program, block, m_ProgramCounter);
        // Raised after use, so each program application is given a number of its own; the property
        // serial below works the same way for values.
        ++m_ProgramCounter;
        const uint8_t* programValues = values != nullptr ? values[1] : nullptr;
        if (programValues != nullptr && hooks.applyValues != nullptr)
        {
            hooks.applyValues(*this, program, block, programValues, m_PropertySerial, true);
            ++m_PropertySerial;
        }
    }
    else
    {
        m_State.activeProgram = nullptr;
        m_State.activeParameters = nullptr;
    }
    // All stage slots are reset, also when no program is active, so that no bindings of the
    // previous program stay behind.
    for (int stage = 0; stage < DeviceStateRecordGLES::kShaderStageCount; ++stage)
    {
        DeviceStateRecordGLES::StageSlot& slot = m_State.stages[stage];
        slot = DeviceStateRecordGLES::StageSlot();
        if (m_State.activeParameters != nullptr && hooks.stageBindings != nullptr)
            slot.bindings = hooks.stageBindings(m_State.activeParameters, stage, &slot.present);
    }
}

bool GfxDeviceGLES::IsShaderStageActive(int stage)
{
    const GLProgramServices& hooks = GetGLProgramServices();
    return m_State.activeProgram != nullptr && hooks.hasStage != nullptr && hooks.hasStage(m_State.activeProgram, stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // The record lets go of the program before the base class destroys it; otherwise m_State would
    // keep a pointer to a destroyed object, which IsShaderStageActive would pass on.
    if (program != nullptr && program == m_State.activeProgram)
    {
        m_State.activeProgram = nullptr;
        m_State.activeParameters = nullptr;
    }
    GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::DestroyGpuProgramParameters(GpuProgramParameters* parameters)
{
    if (parameters == nullptr)
        return;
    // Only the parameters are forgotten here; the program itself remains active.
    if (parameters == m_State.activeParameters)
        m_State.activeParameters = nullptr;
    const GLProgramServices& hooks = GetGLProgramServices();
    if (hooks.destroyParameters != nullptr)
        hooks.destroyParameters(parameters);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ApplyPendingLoadActions((clearFlags & 7) == 7);
    ClearWithMasks((clearFlags & 1) != 0, (clearFlags & 2) != 0, (clearFlags & 4) != 0, color, depth, static_cast<int>(stencil));
}

// GL clears obey the colour, depth and stencil write masks, so each buffer to be cleared first
// gets a state that writes it fully. These states stay set and recorded after the clear; the next
// draw's own states replace them.
void GfxDeviceGLES::ClearWithMasks(bool clearColor, bool clearDepth, bool clearStencil, const ColorRGBAf& color, float depth, int stencil)
{
    GLbitfield bits = 0;
    if (clearColor)
    {
        GfxBlendState writesAll = m_State.blendState != nullptr ? m_State.blendState->sourceState : m_State.defaultBlendState->sourceState;
        for (GfxBlendTargetState& target : writesAll.renderTargets)
            target.writeMask = 15;
        // Goes through SetBlendState, so a proxy colour target still gets its write masks put back
        // to 0.
        SetBlendState(m_State.GetBlendState(writesAll));
        bits |= GL_COLOR_BUFFER_BIT;
        if (m_Api.GetCaps().gles.hasCoverageSample)
            bits |= 0x8000;
    }
    if (clearDepth)
    {
        const DeviceDepthStateGLES* current = m_State.depthState != nullptr ? m_State.depthState : m_State.defaultDepthState;
        // Only the write flag is turned on; the comparison function is carried over, so it need
        // not be sent again.
        if (current != nullptr && current->sourceState.depthWrite == 0)
            current = m_State.GetDepthState(GfxDepthState{1, current->sourceState.depthFunc});
        SetDepthState(current);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    // A stencil-only clear to the value all of the stencil holds is left out
    // (the overlays' clear after the cameras' own).
    const bool held = clearStencil && m_Api.StencilHolds(stencil);
    // With colour or depth cleared as well, the stencil bit stays in the same clear call even
    // though the value is already held.
    if (held && !clearColor && !clearDepth)
        return;
    if (clearStencil)
    {
        const DeviceStencilStateGLES* current = m_State.stencilState != nullptr ? m_State.stencilState : m_State.defaultStencilState;
        if (current != nullptr && current->sourceState.writeMask != 0xFF)
        {
            GfxStencilState writable = current->sourceState;
            writable.writeMask = 0xFF;
            current = m_State.GetStencilState(writable);
        }
        SetStencilState(current, m_State.stencilReference);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    const float values[4] = {color.r, color.g, color.b, color.a};
    m_Api.Clear(bits, values, false, stencil, depth);
    // A clear limited by the scissor still leaves one value everywhere if the stencil held that
    // value before. A partial clear to a different value leaves a mixture and must not be noted,
    // or a later stencil-only clear would be left out wrongly.
    if (clearStencil && (held || ClearCoversDepthSurface()))
        m_Api.NoteStencilClearedWhole(stencil);
}

// Tells whether a clear reaches every pixel of the bound depth surface. The viewport is not
// consulted because GL clears ignore it. Without a depth surface of known size the answer is
// false, which merely costs a clear that might have been left out.
bool GfxDeviceGLES::ClearCoversDepthSurface()
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    const RenderSurfaceBase* depth = cache != nullptr ? cache->GetBoundTargets().depth : nullptr;
    if (depth == nullptr || depth->width <= 0 || depth->height <= 0)
        return false;
    if (!m_State.scissorEnabled)
        return true;
    const RectInt& scissor = m_State.scissor;
    // For a 1920x1080 surface a scissor of (0, 0, 1920, 1080) covers it, and so does (-10, 0,
    // 1930, 1080), whose right edge is also 1920. A half of (0, 0, 960, 1080) does not.
    return scissor.x <= 0 && scissor.y <= 0 && scissor.x + scissor.width >= depth->width && scissor.y + scissor.height >= depth->height;
}

// The single-pass stereo implementation.

void GfxDeviceGLES::ApplyViewport(const RectInt& rect)
{
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->SetViewport(rect);
}

void GfxDeviceGLES::EnableStereoScissor()
{
    if (!m_State.scissorEnabled)
        m_State.scissorEnabled = true;
}

void GfxDeviceGLES::ApplyScissor(const RectInt& rect)
{
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->SetScissor(rect);
}

void GfxDeviceGLES::BindConstantBuffer(int eye, bool skipEqual)
{
    m_ConstantBuffers.UploadAndBind(eye, skipEqual);
}

// Keeps a CPU copy of the block beside the GPU buffer; the setters below write to both so that
// they stay the same.
void GfxDeviceGLES::CreateStereoConstantBuffer(int index, const char* name, uint32_t size, const void* data)
{
    // The index wraps to four slots: 5 addresses slot 1. The setters mask it in the same way and
    // so reach the same slot.
    dynamic_array<uint8_t>& buffer = m_StereoBuffers[index & 3];
    m_StereoBufferNames[index & 3] = name;
    buffer.resize_uninitialized(size);
    if (data != nullptr)
        std::memcpy(buffer.data(), data, size);
    else
        std::memset(buffer.data(), 0, size);
    // The GPU side: the device's constant buffer of (name id, size).
    const int32_t id = name != nullptr ? PropertyNameTextToID(name) : -1;
    // Without a usable name id no GPU buffer is made: the slot's index becomes -1 and only the CPU
    // copy exists.
    m_StereoBufferIndices[index & 3] = id >= 0 ? CreateConstantBuffer(static_cast<uint32_t>(id), buffer.data(), size) : -1;
}

void GfxDeviceGLES::LinkObjectsByID(uint32_t idA, uint32_t idB, uint32_t idC, uint64_t size)
{
    // Checked before the narrowing below, where a size of exactly 4294967296 would turn into 0.
    CheckOrReturn(size <= UINT32_MAX, "SetStereoConstantData: a constant buffer cannot hold more than 4 GB");
    m_ConstantBuffers.LinkStereoVariants(idA, idB, idC, static_cast<uint32_t>(size));
}

void GfxDeviceGLES::SetStereoConstants(int index, const void* data)
{
    dynamic_array<uint8_t>& buffer = m_StereoBuffers[index & 3];
    // Replaces the whole fixed-size block or nothing: null data or a slot smaller than the block
    // leaves both copies as they were.
    if (data != nullptr && buffer.size() >= kStereoConstantBlockSize)
    {
        std::memcpy(buffer.data(), data, kStereoConstantBlockSize);
        m_ConstantBuffers.UpdateConstants(m_StereoBufferIndices[index & 3], 0, data, kStereoConstantBlockSize);
    }
}

void GfxDeviceGLES::SetStereoMatrixConstant(int index, uint32_t offset, const Matrix4x4f& matrix)
{
    dynamic_array<uint8_t>& buffer = m_StereoBuffers[index & 3];
    // A write that would run past the end is dropped whole. With a 128-byte block, a 64-byte
    // matrix at offset 64 ends at 128 and fits; at offset 80 it would end at 144.
    if (offset + sizeof(matrix.m_Data) <= buffer.size())
    {
        std::memcpy(buffer.data() + offset, matrix.m_Data, sizeof(matrix.m_Data));
        m_ConstantBuffers.UpdateConstants(m_StereoBufferIndices[index & 3], offset, matrix.m_Data, sizeof(matrix.m_Data));
    }
}

void GfxDeviceGLES::SetStereoVectorConstant(int index, uint32_t offset, const Vector4f& vector)
{
    dynamic_array<uint8_t>& buffer = m_StereoBuffers[index & 3];
    if (offset + sizeof(vector) <= buffer.size())
    {
        std::memcpy(buffer.data() + offset, &vector, sizeof(vector));
        m_ConstantBuffers.UpdateConstants(m_StereoBufferIndices[index & 3], offset, &vector, sizeof(vector));
    }
}

// Called once per range: three ranges drawn together count as three draws but one draw operation.
void GfxDeviceGLES::CountDrawStatistics(int topology, int count, int instances, bool firstRange)
{
    GfxFrameStats& stats = m_Stats;
    ++stats.draws;
    if (firstRange)
        ++stats.drawOperations;
    const int64_t primitives = FrameStatsPrimitiveCount(topology, count);
    // An instance count of 0 stands for a plain draw and counts once: 36 vertices add 36 with 0 or
    // 1 instances and 72 with 2.
    const int64_t multiplier = std::max(instances, 1);
    stats.primitives += primitives * multiplier;
    stats.primitivesSent += primitives * multiplier;
    stats.vertices += static_cast<int64_t>(count) * multiplier;
}

void GfxDeviceGLES::DrawPrimitives(const StereoDrawArguments& arguments, bool)
{
    // Without base-vertex draws each range binds its inputs with its base
    // vertex in the attribute offsets.
    const bool bindPerRange = arguments.vertexDecl != nullptr && !m_Api.GetCaps().gles.hasBaseVertexDraws;
    const uint32_t channelMask = bindPerRange ? ActiveProgramChannelMask() : 0u;
    for (int i = 0; i < arguments.rangeCount && arguments.ranges != nullptr; ++i)
    {
        const DrawBuffersRange& range = arguments.ranges[i];
        // The base vertex applies to indexed ranges only; for the others 0 is passed, as their
        // start goes to DrawArrays as firstVertex.
        if (bindPerRange)
            BindDeclarationInputs(arguments.vertexDecl, channelMask, arguments.streams, arguments.streamCount,
                                  arguments.indexBuffer != nullptr ? range.baseVertex : 0, static_cast<uint32_t>(std::max(range.vertexCount, 0)));
        CheckGeometryTopology(range.topology);
        int instances = static_cast<int>(range.instanceCount);
        // In this stereo mode each instance is drawn twice. A plain draw (0) becomes 2 instances,
        // 3 become 6; simply doubling 0 would leave it a plain draw.
        if (m_SinglePassStereo == 2)
            instances = instances == 0 ? 2 : instances * 2;
        const bool indexed = arguments.indexBuffer != nullptr;
        const int count = indexed ? range.indexCount : range.vertexCount;
        if (indexed)
        {
            const BufferGLES* indexBuffer = static_cast<const BufferGLES*>(arguments.indexBuffer);
            m_Api.BindElementArrayBuffer(indexBuffer->GetDataBuffer() != nullptr ? indexBuffer->GetDataBuffer()->name : 0);
            m_Api.DrawElements(range.topology, static_cast<uint64_t>(range.firstIndexByte), count, range.baseVertex, instances,
                               static_cast<int>(arguments.indexStride));
        }
        else
            m_Api.DrawArrays(range.topology, range.firstVertex, count, instances);
        CountDrawStatistics(range.topology, count, instances, i == 0);
    }
}
