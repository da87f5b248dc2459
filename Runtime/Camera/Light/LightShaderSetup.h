#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class LightRenderData;
class ShaderPropertySheet;
struct BuiltinShaderValues;
struct LightShaderData;
struct ShaderKeywordSet;
struct ShaderTextureBinding;
struct VisibleLight;
struct ObjectLightsBlock;

// What the forward and vertex-lit render loops write of a light: the
// device's built-in light values, the light matrix, the light keywords and
// the light texture. They run on the thread that renders and only read the
// light records; each write marks the built-ins dirty.

// Built-in keyword bits of the lights.
namespace LightKeywords
{
constexpr int32_t kSpot = 0;
constexpr int32_t kDirectional = 1;
constexpr int32_t kDirectionalCookie = 2;
constexpr int32_t kPoint = 3;
constexpr int32_t kPointCookie = 4;
constexpr int32_t kVertexLightOn = 21;
} // namespace LightKeywords

// Built-in vector and matrix indices the light set-up writes (with the
// render loops' RenderLoopBuiltins::kVectorLightColor0, "_LightColor0").
namespace LightBuiltins
{
constexpr int32_t kVectorLightColorFirst = 0;
constexpr int32_t kVectorLightPositionFirst = 8;
constexpr int32_t kVectorSpotDirectionFirst = 16;
constexpr int32_t kVectorLightAttenFirst = 24;
constexpr int32_t kVectorVertexLightParams = 32;
constexpr int32_t kVectorWorldSpaceLightPos0 = 34;
constexpr int32_t kVector4LightPosX0 = 81;
constexpr int32_t kVector4LightPosY0 = 82;
constexpr int32_t kVector4LightPosZ0 = 83;
constexpr int32_t kVector4LightAtten0 = 84;
constexpr int32_t kMatrixView = 1;
constexpr int32_t kMatrixWorldToLight = 15;
constexpr int kVertexLitLightCount = 8;
} // namespace LightBuiltins

// Four lights' attenuation at once, 1 / (1 + 25 d^2 / r^2) without the fade:
// per-object light importance.
void LightAttenuationApprox4(const float distanceSqr[4], const float rangeSqr[4], float out[4]);

// The light matrix (the light's world-to-local matrix without scale, scaled
// by type); false when the light type writes none (a directional light
// without cookie, area lights), the matrix then left as it was.
bool ComputeWorldToLightMatrix(const VisibleLight& light, Matrix4x4f& out);
// Clears the five light keywords and sets the light's.
void SetLightKeywords(const VisibleLight& light, ShaderKeywordSet& keywords);
// "_LightColor0" (the shader colour times the scale) and "_LightTexture0"
// (the cookie, else the default of the type).
void SetupLightColorAndCookie(const VisibleLight& light, BuiltinShaderValues& builtins, ShaderPropertySheet& properties,
                              const ShaderTextureBinding& defaultSpotTexture, const ShaderTextureBinding& defaultPointTexture,
                              float colorScale);
// One per-pixel light of a forward add pass.
void SetupForwardAddLight(const VisibleLight& light, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords, ShaderPropertySheet& properties,
                          const ShaderTextureBinding& defaultSpotTexture, const ShaderTextureBinding& defaultPointTexture, float colorScale);
// The vertex lights and the main directional light of a forward base pass.
void SetupForwardBaseLights(const ObjectLightsBlock& block, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords,
                            ShaderPropertySheet& properties, const ShaderTextureBinding& defaultSpotTexture,
                            const ShaderTextureBinding& defaultPointTexture);
// Up to 8 lights for vertex-lit shaders (colours already scaled).
void SetupVertexLitLights(int count, const LightShaderData* lights, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords);
// The first (at most 8) vertex lights of the block, faded and occluded.
void BuildVertexLitLightRecords(const ObjectLightsBlock& block, BuiltinShaderValues& builtins, ShaderKeywordSet& keywords);

// A rectangle in viewport units (0..1) in pixels of the viewport, rounded;
// with the offset flag the viewport's origin is added.
RectInt NormalizedRectToPixels(const Rectf& rect, const RectInt& viewport, bool addViewportOrigin);
// The scissor rectangle of a light. With single-pass stereo on the device
// the two eyes' rectangles are merged into their union (an empty eye
// ignored; in stereo mode 1 moved right by max(sizes[0], 1) / 2) and set
// through the device's eye scissors; otherwise the rectangle of the device's
// current eye (eye 0 when not using eyes) is set. Answers the rectangle set.
RectInt SetLightScissorRect(const Rectf eyeRects[2], bool useEye, const RectInt& viewport, bool addViewportOrigin, const int sizes[2],
                            GfxDevice& device);
// Puts the scissor back as it was: the saved rectangle when it was on, off
// otherwise.
void RestoreScissor(bool wasEnabled, const RectInt& rect, GfxDevice& device);
