/*
 * Checks the function that decides, from a camera's settings and the device's abilities, whether a
 * depth texture, a depth-normals texture and soft particles are needed. A helper builds inputs
 * that can get them, the test changes fields on copies, and one table pairs the inputs with the
 * three expected answers.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/CameraDepthTextures.h"

namespace
{
CameraDepthTextureInputs Forward(uint32_t mode)
{
    CameraDepthTextureInputs inputs;
    inputs.depthTextureMode = mode;
    inputs.depthFormatRenders = true;
    inputs.qualitySoftParticles = true;
    return inputs;
}
} // namespace

TEST(CameraDepthTextures, TheNeedsFollowTheModeThePathAndTheDevice)
{
    struct Case
    {
        const char* name;
        CameraDepthTextureInputs inputs;
        bool depth;
        bool depthNormals;
        bool softParticles;
    };
    // Mode 3 would give both textures, as the third row shows, so the all-false result here comes
    // from the format alone.
    CameraDepthTextureInputs noFormat = Forward(3);
    noFormat.depthFormatRenders = false;
    CameraDepthTextureInputs deferred = Forward(2);
    deferred.renderingPath = 3;
    // Copies deferred, so rendering path 3 carries over. Even with mode 3 both textures are
    // expected off, while soft particles stay on.
    CameraDepthTextureInputs deferredReads = deferred;
    deferredReads.deviceReadsDeferredDepth = true;
    deferredReads.depthTextureMode = 3;
    CameraDepthTextureInputs orthographic = Forward(1);
    orthographic.orthographic = true;
    CameraDepthTextureInputs orthographicDeferred = deferred;
    orthographicDeferred.orthographic = true;
    // Mode 0 asks for nothing, so the depth expected here can come only from the four shadow
    // fields set next. Clearing one of them, as the following case does, removes it.
    CameraDepthTextureInputs screenShadows = Forward(0);
    screenShadows.cascadesInTier = screenShadows.screenSpaceShadowsOn = screenShadows.hasDirectionalShadowLight = screenShadows.shadowsEnabled = true;
    CameraDepthTextureInputs screenShadowsOff = screenShadows;
    screenShadowsOff.screenSpaceShadowsOn = false;
    CameraDepthTextureInputs invalid = Forward(1);
    invalid.validToRender = false;
    const Case cases[] = {
        {"nothing asked", Forward(0), false, false, false},
        {"depth", Forward(1), true, false, true},
        {"depth and normals", Forward(3), true, true, true},
        {"format 144 does not render", noFormat, false, false, false},
        {"deferred: no separate depth-normals", deferred, true, false, true},
        {"deferred reading its depth buffer", deferredReads, false, false, true},
        {"orthographic: never soft particles", orthographic, true, false, false},
        {"orthographic deferred", orthographicDeferred, true, false, false},
        {"screen-space shadows need depth", screenShadows, true, false, true},
        {"screen-space shadows off", screenShadowsOff, false, false, false},
        {"not valid to render", invalid, false, false, false},
    };
    for (const Case& c : cases)
    {
        const CameraDepthTextureNeeds needs = CalculateCameraDepthTextureNeeds(c.inputs);
        EXPECT_EQ(needs.depth, c.depth) << c.name;
        EXPECT_EQ(needs.depthNormals, c.depthNormals) << c.name;
        EXPECT_EQ(needs.softParticles, c.softParticles) << c.name;
    }
}
