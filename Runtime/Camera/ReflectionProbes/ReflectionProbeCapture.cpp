/*
 * Sets up one shared camera for a probe and renders with it, choosing the cube or the card path by
 * the probe's type. Both paths take the camera from the probes manager and apply the probe's
 * settings through a common helper. Scope objects count the running capture and swap the shadow
 * distance, and undo both on leaving. Since the camera is reused without a reset, each path must
 * set the properties the other one changes, such as projection and rotation.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCapture.h"

#include <algorithm>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbes/CubemapFiltering.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Plain counter without synchronization; it goes above 1 when a capture starts inside another.
int s_RendersInProgress = 0;

class RenderInProgressScope
{
public:
    RenderInProgressScope() { ++s_RendersInProgress; }
    ~RenderInProgressScope() { --s_RendersInProgress; }
    // A copy would lower the counter a second time on destruction.
    RenderInProgressScope(const RenderInProgressScope&) = delete;
    RenderInProgressScope& operator=(const RenderInProgressScope&) = delete;
};

// The quality level's shadow distance replaced for the capture.
class ShadowDistanceScope
{
public:
    explicit ShadowDistanceScope(float distance) : m_Settings(GetQualitySettings())
    {
        // Without quality settings the scope does nothing, and the destructor repeats the test
        // because there is nothing to put back.
        if (m_Settings == nullptr)
            return;
        // Must be read before the distance is replaced, or the destructor would restore the
        // probe's value.
        m_Saved = GetCurrentShadowDistance();
        m_Settings->SetShadowDistance(distance);
    }
    ~ShadowDistanceScope()
    {
        if (m_Settings != nullptr)
            m_Settings->SetShadowDistance(m_Saved);
    }
    ShadowDistanceScope(const ShadowDistanceScope&) = delete;
    ShadowDistanceScope& operator=(const ShadowDistanceScope&) = delete;

private:
    // Kept from construction to destruction, so the quality settings object must outlive the
    // capture.
    QualitySettings* m_Settings;
    float m_Saved = 0.0f;
};

// The background in 8 bits per channel, opaque.
ColorRGBAf OpaqueBackground(const ColorRGBAf& color)
{
    // The trip through bytes rounds each channel to a step of 1/255: a byte of 128 comes back as
    // about 0.502. The alpha of the probe's colour is dropped.
    ColorRGBA32 bytes(color);
    bytes.a = 255;
    return ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, 1.0f);
}

void ApplyProbeCameraSettings(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetBackgroundColor(OpaqueBackground(probe.m_BackGroundColor));
    camera.SetNear(probe.m_NearClip);
    camera.SetFar(probe.m_FarClip);
    camera.SetClearFlags(probe.m_ClearFlags);
    camera.SetCullingMask(probe.m_CullingMask);
}

void RenderCubeReflectionProbe(RenderTexture& texture, ReflectionProbe* probe, uint32_t faceMask, bool useOcclusionCulling)
{
    // 63 is all six face bits. Only then is the whole old content replaced; with a mask such as 1
    // the other five faces hold earlier results and must survive.
    if (faceMask == 63)
        texture.DiscardSurfaceContents(true, true);
    Camera& camera = GetReflectionProbes().GetRenderCamera();
    Transform& transform = camera.GetGameObject().GetTransform();
    // The cube's faces follow the world axes; the probe's own rotation has no influence.
    transform.SetRotation(Quaternionf::identity());
    camera.SetOrthographic(false);
    camera.SetUseOcclusionCulling(useOcclusionCulling);
    camera.SetAllowHDR(IsHalfOrFloatRenderTextureFormat(static_cast<RenderTextureFormat>(texture.GetResolvedColorFormat())));
    // Declared before the branch so that the early return for a null probe lowers the counter too.
    RenderInProgressScope inProgress;
    // Without a probe the capture is made from the origin with the current shadow distance; clip
    // planes, background and culling mask stay as the camera last had them.
    if (probe == nullptr)
    {
        transform.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        camera.SetClearFlags(1);
        camera.SetAspect(1.0f);
        camera.RenderToCubemap(&texture, static_cast<int>(faceMask));
        return;
    }
    Transform* probeTransform = probe->GetTransformPtr();
    transform.SetPosition(probeTransform != nullptr ? probeTransform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f));
    ShadowDistanceScope shadowDistance(probe->m_ShadowDistance);
    ApplyProbeCameraSettings(camera, *probe);
    camera.SetAspect(1.0f);
    camera.RenderToCubemap(&texture, static_cast<int>(faceMask));
}

void RenderCardReflectionProbe(RenderTexture& texture, ReflectionProbe& probe, bool useOcclusionCulling)
{
    Transform* probeTransform = probe.GetTransformPtr();
    const Matrix4x4f world = probeTransform != nullptr ? probeTransform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    const Vector3f position = world.GetPosition();
    const Vector3f y = world.GetAxisY();
    const Vector3f z = world.GetAxisZ();
    const Vector3f scale = world.GetLossyScale();

    Camera& camera = GetReflectionProbes().GetRenderCamera();
    Transform& transform = camera.GetGameObject().GetTransform();
    // The camera stands in front of the card and looks back at it. With a z axis of length 1 and a
    // near clip of 0.3 it is 0.3 away along z, so its near plane passes through the probe's
    // position.
    transform.SetPosition(position + z * probe.m_NearClip);
    Quaternionf rotation = Quaternionf::identity();
    LookRotationToQuaternion(-z, -y, &rotation);
    transform.SetRotation(rotation);

    RenderInProgressScope inProgress;
    ShadowDistanceScope shadowDistance(probe.m_ShadowDistance);
    ApplyProbeCameraSettings(camera, probe);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetOrthographic(true);
    // The lower limits keep a zero scale from making an empty view or a division by zero. Scale
    // (3, 1.5) gives size 1.5 and aspect 2.
    const float size = std::max(scale.y, 0.01f);
    camera.SetOrthographicSize(size);
    camera.SetAspect(std::max(scale.x, 0.01f) / size);
    camera.SetUseOcclusionCulling(useOcclusionCulling);
    camera.SetTargetTexture(&texture);
    camera.StandaloneRenderDefault(0);
}
} // namespace

// A null probe takes the cube path. The card path has a single face, so faceMask has no effect
// there.
void RenderReflectionProbe(RenderTexture& texture, ReflectionProbe* probe, uint32_t faceMask, bool useOcclusionCulling)
{
    if (probe == nullptr || probe->m_Type == 0)
        RenderCubeReflectionProbe(texture, probe, faceMask, useOcclusionCulling);
    else if (probe->m_Type == 1)
        RenderCardReflectionProbe(texture, *probe, useOcclusionCulling);
}

int ConvolveReflectionProbe(RenderTexture& texture, RenderTexture& convolution, uint32_t faceMask, int firstMip, int lastMip,
                            bool fullFilter)
{
    // Filtering writes the levels below the top one, so a texture with one level is left alone and
    // the convolution texture is not touched.
    if (texture.CountMipmaps() <= 1)
        return 0;
    return ConvolveCubemapMips(texture, convolution, 0, faceMask, firstMip, lastMip, fullFilter);
}

int GetReflectionProbeRendersInProgress()
{
    return s_RendersInProgress;
}
