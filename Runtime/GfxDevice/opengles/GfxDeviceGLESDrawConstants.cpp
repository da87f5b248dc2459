#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// Shader-caps bit of random-write targets (compute with image units).
constexpr uint32_t kGLShaderCapsRandomWrite = 0x8000;
} // namespace

// The device's per-draw constants: shader property blocks applied to the
// current program, and the preparation every draw runs before its GL call.

void GfxDeviceGLES::ApplyShaderProperties(const ShaderPropertySheet* properties)
{
    const GLProgramServices& hooks = GetGLProgramServices();
    if (properties == nullptr || m_State.activeProgram == nullptr || m_State.activeParameters == nullptr || hooks.applyProperties == nullptr)
        return;
    if (hooks.applyProperties(*this, m_State.activeProgram, m_State.activeParameters, properties, m_PropertySerial))
        ++m_PropertySerial;
}

void GfxDeviceGLES::SetBuiltinPerDrawConstants()
{
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ApplyPendingLoadActions(false);
    GetWorldViewMatrix();

    // Changes marked outside the device's own matrix setters (state
    // invalidation, stereo matrices, the inverted projection) count too.
    if (m_State.worldMatrixChanged)
        ++m_MatrixGenerations[0];
    if ((m_MatrixChangeBits & kGfxMatrixChangeView) != 0)
        ++m_MatrixGenerations[1];
    if ((m_MatrixChangeBits & kGfxMatrixChangeProjection) != 0)
        ++m_MatrixGenerations[2];
    m_State.worldMatrixChanged = false;
    m_MatrixChangeBits = 0;

    const GLProgramServices& hooks = GetGLProgramServices();
    if (m_State.activeProgram != nullptr && hooks.prepareDraw != nullptr)
        hooks.prepareDraw(*this, m_State.activeProgram);
    m_StereoState.BeforeDraw();
    if ((m_Api.GetCaps().shaderCaps & kGLShaderCapsRandomWrite) != 0)
        BindRandomWriteTargets();
    IssuePendingBarriers();
}
