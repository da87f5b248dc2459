/*
 * Turns light records into the built-in vectors, world-to-light matrix, keyword bits and light
 * texture that shaders read, and sets the scissor around a light. A forward base pass goes through
 * SetupForwardBaseLights and an add pass through SetupForwardAddLight; both share the helpers for
 * position, matrix, keywords, colour and cookie. The vertex-lit path runs from
 * BuildVertexLitLightRecords, which scales copies of the records, into SetupVertexLitLights. The
 * forward vertex lights and the vertex-lit lights use the same colour slots, so the slots hold
 * whatever the latest set-up wrote. The view matrix has to be in the built-ins before
 * SetupVertexLitLights runs.
 */
#include "Runtime/Camera/Light/LightShaderSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/ObjectLightsBlock.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace LightBuiltins;

namespace
{
// Hands out a reference into the light's own data, so lightData must be set and must outlive the
// use of the result.
const LightShaderData& LightSetupShaderData(const VisibleLight& light)
{
    return light.lightData->shaderData;
}

// Alpha is scaled along with the colour channels, so fade and occlusion reach all four components.
Vector4f LightSetupColorVector(const ColorRGBAf& color, float scale)
{
    return Vector4f(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}

// The names are built on the first call and reused afterwards, which spares a name set-up for each
// light drawn.
const TexturePropertyNames& LightTexture0Names()
{
    static const TexturePropertyNames names("_LightTexture0");
    return names;
}

// For a directional light the position field holds the direction the light shines in; negating it
// gives the direction towards the light. The w component tells the two cases apart: 0 for a
// direction, 1 for a point in the world.
Vector4f LightWorldSpacePosition(const LightShaderData& shader)
{
    if (shader.type == kLightDirectional)
        return Vector4f(-shader.position.x, -shader.position.y, -shader.position.z, 0.0f);
    return Vector4f(shader.position.x, shader.position.y, shader.position.z, 1.0f);
}

// When no matrix is produced the slot keeps the matrix of an earlier light. The keywords are set
// in either case, so the variant still follows the current light.
void LightSetupMatrixAndKeywords(const VisibleLight& light, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords)
{
    Matrix4x4f worldToLight;
    if (ComputeWorldToLightMatrix(light, worldToLight))
        builtins.matrices[kMatrixWorldToLight] = worldToLight;
    SetLightKeywords(light, keywords);
}
} // namespace

// With a squared distance of 4 and a squared range of 100 the result is 1 / (1 + 1) = 0.5; at the
// range itself it is 1 / 26, not zero. The squared ranges are divisors and must be greater than
// zero.
void LightAttenuationApprox4(const float distanceSqr[4], const float rangeSqr[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (1.0f + 25.0f * distanceSqr[i] / rangeSqr[i]);
}

// Builds a type-specific matrix in light space and applies it after the world-to-local transform.
// The type comes from the light's data here but from the visible light in SetLightKeywords; the
// two must agree for matrix and keywords to match.
bool ComputeWorldToLightMatrix(const VisibleLight& light, Matrix4x4f& out)
{
    const LightRenderData& data = *light.lightData;
    Matrix4x4f scale = Matrix4x4f::identity;
    switch (data.type)
    {
    case kLightPoint:
    {
        // Dividing by the range puts the edge of the light at length 1: with range 10, a point 5
        // units away lands at length 0.5.
        const float inverse = 1.0f / data.range;
        scale.Get(0, 0) = inverse;
        scale.Get(1, 1) = inverse;
        scale.Get(2, 2) = inverse;
        break;
    }
    case kLightDirectional:
    {
        if (light.hasCookie == 0)
            return false;
        // Maps the cookie onto 0..1 around the light's axis: with cookieSize 10, local x of -5
        // gives 0, 0 gives 0.5 and 5 gives 1. Depth is flattened to 0 because the pattern does not
        // change along the light's direction.
        const float inverse = 1.0f / data.cookieSize;
        scale.Get(0, 0) = inverse;
        scale.Get(1, 1) = inverse;
        scale.Get(2, 2) = 0.0f;
        scale.Get(0, 3) = 0.5f;
        scale.Get(1, 3) = 0.5f;
        break;
    }
    case kLightSpot:
    {
        // The projection row makes w proportional to local z, so that dividing x and y by w
        // narrows the pattern towards the light. With cotanHalfSpotAngle 1, a point at x = z
        // divides to 0.5, whatever the reach. The reach scale has to be applied first, since w
        // must be built from the scaled z for the reach to cancel.
        const float inverse = 1.0f / data.shaderData.reach;
        Matrix4x4f reach = Matrix4x4f::identity;
        reach.Get(0, 0) = inverse;
        reach.Get(1, 1) = inverse;
        reach.Get(2, 2) = inverse;
        Matrix4x4f projection = Matrix4x4f::identity;
        projection.Get(3, 2) = 2.0f / data.cotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        MultiplyMatrices4x4(&projection, &reach, &scale);
        break;
    }
    default:
        return false;
    }
    MultiplyMatrices4x4(&scale, &data.worldToLocalNoScale, &out);
    return true;
}

// Clearing relies on the five light bits being contiguous from kSpot to kPointCookie; a light
// keyword added outside that span would stay on from light to light. kVertexLightOn lies outside
// it and survives this call.
void SetLightKeywords(const VisibleLight& light, ShaderKeywordSet& keywords)
{
    for (int32_t bit = LightKeywords::kSpot; bit <= LightKeywords::kPointCookie; ++bit)
        keywords.Disable(bit);
    switch (light.lightType)
    {
    case kLightPoint:
        keywords.Enable(light.hasCookie != 0 ? LightKeywords::kPointCookie : LightKeywords::kPoint);
        break;
    case kLightDirectional:
        keywords.Enable(light.hasCookie != 0 ? LightKeywords::kDirectionalCookie : LightKeywords::kDirectional);
        break;
    case kLightSpot:
        // A spot light has one keyword with or without a cookie, because SetupLightColorAndCookie
        // binds a texture for it in both cases.
        keywords.Enable(LightKeywords::kSpot);
        break;
    default:
        break;
    }
}

void SetupLightColorAndCookie(const VisibleLight& light, BuiltinShaderValues& builtins, ShaderPropertySheet& properties,
                              const ShaderTextureBinding& defaultSpotTexture, const ShaderTextureBinding& defaultPointTexture,
                              float colorScale)
{
    builtins.vectors[RenderLoopBuiltins::kVectorLightColor0] = LightSetupColorVector(LightSetupShaderData(light).color, colorScale);
    builtins.isDirty = true;
    const ShaderTextureBinding* texture = nullptr;
    switch (light.lightType)
    {
    case kLightPoint:
        texture = light.hasCookie != 0 ? &light.cookieBinding : &defaultPointTexture;
        break;
    case kLightDirectional:
        // A directional light without a cookie uses no light texture, so the earlier binding is
        // left in place and the kDirectional keyword selects the variant.
        texture = light.hasCookie != 0 ? &light.cookieBinding : nullptr;
        break;
    case kLightSpot:
        texture = light.hasCookie != 0 ? &light.cookieBinding : &defaultSpotTexture;
        break;
    default:
        break;
    }
    if (texture != nullptr)
        properties.SetTextureFromBinding(LightTexture0Names(), texture);
}

// The caller passes the light's fade and occlusion in colorScale; nothing from the object's block
// is applied here. kVertexLightOn is not touched.
void SetupForwardAddLight(const VisibleLight& light, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords, ShaderPropertySheet& properties,
                          const ShaderTextureBinding& defaultSpotTexture, const ShaderTextureBinding& defaultPointTexture, float colorScale)
{
    builtins.vectors[kVectorWorldSpaceLightPos0] = LightWorldSpacePosition(LightSetupShaderData(light));
    LightSetupMatrixAndKeywords(light, builtins, keywords);
    SetupLightColorAndCookie(light, builtins, properties, defaultSpotTexture, defaultPointTexture, colorScale);
}

void SetupForwardBaseLights(const ObjectLightsBlock& block, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords,
                            ShaderPropertySheet& properties, const ShaderTextureBinding& defaultSpotTexture,
                            const ShaderTextureBinding& defaultPointTexture)
{
    // Four is the limit because each light takes one component of the x, y, z and attenuation
    // vectors.
    const int count = std::min(block.vertexLightCount, 4);
    if (count > 0)
    {
        Vector4f x(0.0f, 0.0f, 0.0f, 0.0f);
        Vector4f y(0.0f, 0.0f, 0.0f, 0.0f);
        Vector4f z(0.0f, 0.0f, 0.0f, 0.0f);
        // An unused component keeps attenuation 1 and gets a black colour below, so it adds no
        // light.
        Vector4f attenuation(1.0f, 1.0f, 1.0f, 1.0f);
        const VisibleLight* const* lights = block.GetVertexLights();
        // Occlusions are stored for the per-pixel lights first and the vertex lights after them,
        // hence the skip by addLightCount.
        const float* occlusions = block.GetOcclusions() + block.addLightCount;
        for (int i = 0; i < 4; ++i)
        {
            Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
            if (i < count)
            {
                const LightShaderData& shader = LightSetupShaderData(*lights[i]);
                x[i] = shader.position.x;
                y[i] = shader.position.y;
                z[i] = shader.position.z;
                // This is the factor of the squared distance in 1 / (1 + 25 d^2 / r^2). A reach of
                // 10 gives 0.25, so at distance 2 the attenuation is 1 / (1 + 0.25 * 4) = 0.5.
                attenuation[i] = 25.0f / (shader.reach * shader.reach);
                float fade = 1.0f;
                // ClassifyObjectLights can insert the last per-pixel light at the head of the
                // vertex list; it then gets the share its per-pixel version gives up, for example
                // 0.3 when addLightFade is 0.7. This test comes first, so a list of one such light
                // takes this share and not vertexLightFade.
                if (i == 0 && block.addLightFade != 1.0f)
                    fade = 1.0f - block.addLightFade;
                else if (i == count - 1)
                    fade = block.vertexLightFade;
                color = LightSetupColorVector(shader.color, fade * occlusions[i]);
            }
            builtins.vectors[kVectorLightColorFirst + i] = color;
        }
        builtins.vectors[kVector4LightPosX0] = x;
        builtins.vectors[kVector4LightPosY0] = y;
        builtins.vectors[kVector4LightPosZ0] = z;
        builtins.vectors[kVector4LightAtten0] = attenuation;
        // Without vertex lights the vectors keep older values, and the disabled keyword is what
        // stops shaders from using them.
        keywords.Enable(LightKeywords::kVertexLightOn);
    }
    else
        keywords.Disable(LightKeywords::kVertexLightOn);

    if (block.mainLight != nullptr)
    {
        const VisibleLight& light = *block.mainLight;
        builtins.vectors[kVectorWorldSpaceLightPos0] = LightWorldSpacePosition(LightSetupShaderData(light));
        LightSetupMatrixAndKeywords(light, builtins, keywords);
        SetupLightColorAndCookie(light, builtins, properties, defaultSpotTexture, defaultPointTexture, block.mainLightOcclusion);
    }
    else
    {
        // Zero position and colour make the base pass add no main light; the matrix, light
        // keywords and texture stay as they were.
        builtins.vectors[kVectorWorldSpaceLightPos0] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        builtins.vectors[RenderLoopBuiltins::kVectorLightColor0] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    }
    builtins.isDirty = true;
}

// Writes positions and directions in view space, so the view matrix must already be current.
// Lights with a spotAngle above zero are treated as spots, whatever their type says.
void SetupVertexLitLights(int count, const LightShaderData* lights, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords)
{
    count = std::clamp(count, 0, kVertexLitLightCount);
    const Matrix4x4f& view = builtins.matrices[kMatrixView];
    bool anySpot = false;
    bool anyNotDirectional = false;
    for (int i = 0; i < count; ++i)
    {
        const LightShaderData& light = lights[i];
        builtins.vectors[kVectorLightColorFirst + i] = Vector4f(light.color.r, light.color.g, light.color.b, light.color.a);
        const Vector3f position(light.position.x, light.position.y, light.position.z);
        if (light.type == kLightDirectional)
        {
            // A direction is transformed without the view's translation, then negated to point
            // towards the light; positional lights below need the translation.
            const Vector3f direction = view.MultiplyVector3(position);
            builtins.vectors[kVectorLightPositionFirst + i] = Vector4f(-direction.x, -direction.y, -direction.z, 0.0f);
        }
        else
        {
            anyNotDirectional = true;
            const Vector3f viewPosition = view.MultiplyPoint3(position);
            builtins.vectors[kVectorLightPositionFirst + i] = Vector4f(viewPosition.x, viewPosition.y, viewPosition.z, 1.0f);
        }
        const float reachSqr = light.reach * light.reach;
        if (light.spotAngle > 0.0f)
        {
            anySpot = true;
            const Vector3f forward =
                view.MultiplyVector3(Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
            builtins.vectors[kVectorSpotDirectionFirst + i] = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
            const float angle = Deg2Rad(light.spotAngle);
            const float cosHalf = std::cos(angle * 0.5f);
            const float cosQuarter = std::cos(angle * 0.25f);
            // The difference scales a ramp from the cone's edge to half way in. For a 60 degree
            // cone the cosines are about 0.866 and 0.966, giving a factor of about 10. For very
            // narrow cones both cosines can round to the same value, and the factor then falls
            // back to 1 instead of dividing by zero.
            const float difference = cosQuarter - cosHalf;
            builtins.vectors[kVectorLightAttenFirst + i] =
                Vector4f(cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f, 25.0f / reachSqr, reachSqr);
        }
        else
        {
            builtins.vectors[kVectorSpotDirectionFirst + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
            // A cone cosine of -1 covers all directions, so a light that is not a spot is not cut
            // off by the cone term.
            builtins.vectors[kVectorLightAttenFirst + i] = Vector4f(-1.0f, 1.0f, 25.0f / reachSqr, reachSqr);
        }
    }
    // Unused slots are blackened so that a shader that runs over all eight adds nothing for them.
    // Their spot direction and attenuation are left as they were.
    for (int i = count; i < kVertexLitLightCount; ++i)
    {
        builtins.vectors[kVectorLightColorFirst + i] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        builtins.vectors[kVectorLightPositionFirst + i] = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
    }
    builtins.vectors[kVectorVertexLightParams] = Vector4f(static_cast<float>(count), 0.0f, 1.0f, 0.0f);
    for (int32_t bit = LightKeywords::kSpot; bit <= LightKeywords::kPointCookie; ++bit)
        keywords.Disable(bit);
    // Spot is tested first because a spot light normally sets both flags. If all lights are
    // directional, none of the five keywords is on.
    if (anySpot)
        keywords.Enable(LightKeywords::kSpot);
    else if (anyNotDirectional)
        keywords.Enable(LightKeywords::kPoint);
    builtins.isDirty = true;
}

void BuildVertexLitLightRecords(const ObjectLightsBlock& block, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords)
{
    const int count = std::min(block.vertexLightCount, kVertexLitLightCount);
    LightShaderData records[kVertexLitLightCount];
    const VisibleLight* const* lights = block.GetVertexLights();
    const float* occlusions = block.GetOcclusions() + block.addLightCount;
    for (int i = 0; i < count; ++i)
    {
        // The record is copied because the colour is scaled per object, while the light's own data
        // is shared by the objects it lights.
        records[i] = LightSetupShaderData(*lights[i]);
        // Uses the light's own fade, not the block's vertexLightFade: a fade of 0.5 and an
        // occlusion of 0.8 scale the colour by 0.4.
        const float scale = lights[i]->fade * occlusions[i];
        records[i].color = ColorRGBAf(records[i].color.r * scale, records[i].color.g * scale, records[i].color.b * scale, 1.0f);
    }
    SetupVertexLitLights(count, records, builtins, keywords);
}

// Position and size are rounded separately to the nearest pixel, with halves going away from zero:
// 0.25 of a 1001 pixel width gives 250.
RectInt NormalizedRectToPixels(const Rectf& rect, const RectInt& viewport, bool addViewportOrigin)
{
    float x = rect.x * viewport.width;
    float y = rect.y * viewport.height;
    const float width = rect.width * viewport.width;
    const float height = rect.height * viewport.height;
    if (addViewportOrigin)
    {
        x += viewport.x;
        y += viewport.y;
    }
    return RectInt(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), static_cast<int>(std::lround(width)),
                   static_cast<int>(std::lround(height)));
}

RectInt SetLightScissorRect(const Rectf eyeRects[2], bool useEye, const RectInt& viewport, bool addViewportOrigin, const int sizes[2],
                            GfxDevice& device)
{
    const int stereoMode = device.GetSinglePassStereo();
    if (stereoMode != 0)
    {
        RectInt merged(0, 0, 0, 0);
        bool any = false;
        for (int eye = 0; eye < 2; ++eye)
        {
            const RectInt rect = NormalizedRectToPixels(eyeRects[eye], viewport, addViewportOrigin);
            if (rect.width <= 0 || rect.height <= 0)
                continue;
            // The first non-empty eye seeds the union; starting from the zero rectangle would
            // stretch it to the origin.
            if (!any)
            {
                merged = rect;
                any = true;
                continue;
            }
            // The far edges are computed before merged.x and merged.y change, since they depend on
            // the old origin. Spans 10..30 and 25..55 merge to x 10 and width 45.
            const int right = std::max(merged.x + merged.width, rect.x + rect.width);
            const int top = std::max(merged.y + merged.height, rect.y + rect.height);
            merged.x = std::min(merged.x, rect.x);
            merged.y = std::min(merged.y, rect.y);
            merged.width = right - merged.x;
            merged.height = top - merged.y;
        }
        if (stereoMode == 1)
            merged.x += std::max(sizes[0], 1) / 2;
        device.GetStereoState().SetEyeScissorRects(merged, merged);
        return merged;
    }
    int eye = 0;
    if (useEye)
    {
        const int active = device.GetStereoState().GetActiveEye();
        // An active eye other than 1 falls back to 0, which keeps the index inside the two
        // rectangles.
        eye = active == 1 ? 1 : 0;
    }
    const RectInt rect = NormalizedRectToPixels(eyeRects[eye], viewport, addViewportOrigin);
    device.SetScissorRect(rect);
    return rect;
}

// The caller must save the enabled state and rectangle before SetLightScissorRect replaces them.
void RestoreScissor(bool wasEnabled, const RectInt& rect, GfxDevice& device)
{
    if (wasEnabled)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
