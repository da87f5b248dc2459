/*
 * Builds the six cube faces of linear light that surround the scene, and hashes the same settings
 * so that a change in them can be noticed. GetGIAmbientInput takes a snapshot of the render
 * settings, which serves ProcessSkybox and ComputeEnvironmentHash alike; both choose their branch
 * by mode and material, and those choices have to stay in step. A sky material is drawn and read
 * back face by face on the graphics device, while the colour modes are worked out on the CPU.
 * Hashes are chained, each value seeded by the result before it, so the order of the hashing calls
 * is part of the result.
 */
#include "Runtime/GI/GIEnvironment.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera/CameraCubemap.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightShaderSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GISettings/GISettings.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
constexpr uint32_t kEnvironmentHashConstant = 0x0C02D526;
constexpr int kSkyTargetFormatARGB32 = 0;
constexpr int kSkyTargetFormatARGBHalf = 2;
// A six-sided sky's pass per cube face (+X, -X, +Y, -Y, +Z, -Z): its passes
// draw +Z, -Z, +X, -X, +Y, -Y.
constexpr int kSixSidedFacePass[6] = {2, 3, 4, 5, 0, 1};

// The direction the sky is lit from: the sun's forward axis, (0, 0, -1)
// without a sun. False (warned) while the sun's transform has no hierarchy.
bool GetSkyLightDirection(Vector3f& direction)
{
    // Set before any early return, so the caller has a usable direction even when the result is
    // false; ComputeSkyboxHash relies on this.
    direction = Vector3f(0.0f, 0.0f, -1.0f);
    const RenderSettings* settings = GetRenderSettings();
    Light* sun = settings != nullptr ? static_cast<Light*>(settings->GetSun(-1)) : nullptr;
    if (sun == nullptr)
        return true;
    Transform* transform = sun->GetTransformPtr();
    if (transform == nullptr || !transform->HasHierarchy())
    {
        EmitLog("Transform hierarchy isn't initialized yet, ProcessSkybox will not render the skybox.", kLogModeScriptingWarning, __FILE__,
                __LINE__, static_cast<int32_t>(sun->GetGameObjectInstanceID()));
        return false;
    }
    // Turns the default vector by the sun's transform, so a sun without rotation gives the same
    // (0, 0, -1) as no sun at all.
    direction = transform->TransformDirection(direction);
    return true;
}

// The device state the face renders change, put back as it was.
struct SavedOffscreenState
{
    explicit SavedOffscreenState(GfxDevice& device)
        : device(device), viewport(device.GetViewport()), world(device.GetWorldMatrix()), view(device.GetViewMatrix()),
          projection(device.GetProjectionMatrix()), sRGBWrite(device.GetSRGBWrite()), flipped(device.GetProjectionFlipped()),
          lightColor(device.GetBuiltinShaderValues().vectors[RenderLoopBuiltins::kVectorLightColor0]),
          lightPosition(device.GetBuiltinShaderValues().vectors[LightBuiltins::kVectorWorldSpaceLightPos0])
    {
    }
    ~SavedOffscreenState()
    {
        // Unbinding comes first, so the pooled face target is no longer active when
        // RenderSkyboxFaces hands it back.
        RenderTexture::SetActive(nullptr);
        device.SetProjectionFlipped(flipped);
        device.SetSRGBWrite(sRGBWrite);
        device.SetViewport(viewport);
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
        BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
        builtins.vectors[RenderLoopBuiltins::kVectorLightColor0] = lightColor;
        builtins.vectors[LightBuiltins::kVectorWorldSpaceLightPos0] = lightPosition;
        // The light values are written straight into the shared array, so the dirty flag has to be
        // raised by hand after the write, as in RenderSkyboxFaces.
        builtins.isDirty = true;
    }
    SavedOffscreenState(const SavedOffscreenState&) = delete;
    SavedOffscreenState& operator=(const SavedOffscreenState&) = delete;

    GfxDevice& device;
    RectInt viewport;
    Matrix4x4f world, view, projection;
    bool sRGBWrite, flipped;
    Vector4f lightColor, lightPosition;
};

// Draws the sky into one temporary target six times, reading each face back into a CPU image
// before the next overwrites it. The two guard objects close the frame and restore the device on
// each way out, so a new early return needs no clean-up of its own for them, but one placed after
// the target is taken must release it.
bool RenderSkyboxFaces(Material& material, float intensity, int32_t resolution, float* faces)
{
    if (!HasGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    // Ends the frame only if this function began it; called inside a running frame, it leaves that
    // frame open for its owner. Declared before the early returns below so that they close the
    // frame too.
    struct EndFrame
    {
        GfxDevice& device;
        bool began;
        ~EndFrame()
        {
            if (began)
                device.EndFrame();
        }
    } endFrame{device, beganFrame};
    RenderBufferManager* pool = GetRenderBufferManager();
    if (device.GetRenderer() == kGfxRendererNull || pool == nullptr)
        return false;
    const bool half = GetGraphicsCaps().IsFormatSupported(kFormatRGBA16_SFloat, kUsageRender);
    RenderTexture* target =
        pool->GetTempTexture(resolution, resolution, 1, half ? kSkyTargetFormatARGBHalf : kSkyTargetFormatARGB32, 0, 0, 1, 0);
    if (target == nullptr)
        return false;
    // The image format follows the target's: floats for the half-float target, which keeps sky
    // values above 1, and bytes for the other. ConvertEnvironmentFaceImage accepts just these two.
    ImageBuffer image(resolution, resolution, half ? kTexFormatARGBFloat : kTexFormatARGB32);
    Vector3f direction;
    bool drawn = image.HasPixels();
    {
        // This inner scope ends before the target is released, so the state is restored and the
        // target unbound by then.
        SavedOffscreenState saved(device);
        if (drawn && GetSkyLightDirection(direction))
        {
            RenderTexture::SetActive(target);
            device.SetProjectionFlipped(true);
            Matrix4x4f projection;
            // A 90 degree view with aspect 1 spans exactly one side of a cube (tan 45 = 1), so the
            // six faces meet without gap or overlap.
            projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
            device.SetProjectionMatrix(projection);
            device.SetWorldMatrix(Matrix4x4f::identity);
            BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
            builtins.vectors[LightBuiltins::kVectorWorldSpaceLightPos0] = Vector4f(direction.x, direction.y, direction.z, 0.0f);
            builtins.vectors[RenderLoopBuiltins::kVectorLightColor0] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
            builtins.isDirty = true;
            // True when the pixels read back are taken as gamma values, from an sRGB target or in
            // gamma colour space. Otherwise they are taken as linear, and the conversion goes to
            // gamma and back so that the intensity still scales gamma values.
            const bool convert = (target->GetDescriptor().flags & kRTFlagSRGB) != 0 || GetActiveColorSpace() == kGammaColorSpace;
            const bool sixSided = material.GetPassCount() == kSkyboxFaceCount;
            // Stops at the first face that fails. A failure at face 3 returns false with faces 0
            // to 2 already written, so the buffer counts as filled only on true.
            for (int32_t face = 0; face < 6 && drawn; ++face)
            {
                device.SetViewMatrix(GetCubemapFaceRotation(face));
                device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
                if (sixSided)
                    DrawSkyboxCubeFace(material, kSixSidedFacePass[face]);
                else
                    DrawSkyboxSphere(material);
                drawn = device.ReadPixels(&image, 0, 0, resolution, resolution, 0, 0);
                // The device reads the bottom row first; faces are kept top row first.
                ImageView::FlipVerticallyChecked(image);
                // The test of drawn comes first, so an image from a failed read is never converted
                // into the faces.
                drawn = drawn && ConvertEnvironmentFaceImage(faces, resolution, face, image, intensity, convert);
            }
        }
        else
            drawn = false;
    }
    pool->ReleaseTempBuffer(target);
    return drawn;
}

// Alpha is coverage rather than light and passes through unchanged.
ColorRGBAf LinearColor(const ColorRGBAf& c)
{
    return ColorRGBAf{GIColorToLinear(c.r), GIColorToLinear(c.g), GIColorToLinear(c.b), c.a};
}
} // namespace

GIAmbientInput GetGIAmbientInput()
{
    GIAmbientInput ambient;
    const RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return ambient;
    ambient.mode = static_cast<int32_t>(settings->GetAmbientMode());
    ambient.intensity = settings->GetAmbientIntensity();
    ambient.sky = settings->GetAmbientSkyColor();
    ambient.equator = settings->GetAmbientEquatorColor();
    ambient.ground = settings->GetAmbientGroundColor();
    ambient.skybox = settings->GetSkyboxMaterial();
    return ambient;
}

// The sRGB curve up to 1, then a plain 2.2 power for brighter values, which the curve does not
// define. Both give 1 at 1, so there is no jump: 0.4 becomes about 0.133 and 2 about 4.59.
// Negative input stays on the straight segment and remains negative.
float GIColorToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

// Undoes GIColorToLinear on both sides of 1, the last exponent being 1 / 2.2. Negative input
// becomes 0, so a round trip through both functions does not keep it.
float GIColorToGamma(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 0.45454547f);
}

void ConvertEnvironmentFace(float* faces, int32_t resolution, int32_t face, const ColorRGBA32* texels, float intensity, bool convert)
{
    const size_t size = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
    // Faces lie one after another with four floats per texel: at resolution 2, face 3 starts at
    // float 3 x 4 x 4 = 48.
    float* out = faces + static_cast<size_t>(face) * size * 4;
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t bytes[3] = {texels[i].r, texels[i].g, texels[i].b};
        for (int c = 0; c < 3; ++c)
        {
            const float value = bytes[c] / 255.0f;
            // The intensity scales the gamma value in both cases. With convert, byte 51 at
            // intensity 2 gives 0.2 x 2 = 0.4, then about 0.133 linear.
            out[i * 4 + c] = convert ? GIColorToLinear(value * intensity) : GIColorToLinear(intensity * GIColorToGamma(value));
        }
        out[i * 4 + 3] = 1.0f;
    }
}

bool ConvertEnvironmentFaceImage(float* faces, int32_t resolution, int32_t face, const ImageView& image, float intensity, bool convert)
{
    // Checked before the first write, so a refused image leaves the face as it was. The size must
    // match exactly because the loops below run on resolution, not on the image's own size.
    if (image.width != resolution || image.height != resolution || !image.HasPixels() ||
        (image.format != kTexFormatARGB32 && image.format != kTexFormatARGBFloat))
        return false;
    float* out = faces + static_cast<size_t>(face) * static_cast<size_t>(resolution) * static_cast<size_t>(resolution) * 4;
    for (int32_t y = 0; y < resolution; ++y)
    {
        const uint8_t* row = image.GetRow(y);
        for (int32_t x = 0; x < resolution; ++x, out += 4)
        {
            for (int c = 0; c < 3; ++c)
            {
                if (image.format == kTexFormatARGB32)
                {
                    // The 1 skips the leading alpha: for x = 2 the red byte is at 2 x 4 + 1 = 9.
                    const float value = row[x * 4 + 1 + c] / 255.0f;
                    out[c] = convert ? GIColorToLinear(value * intensity) : GIColorToLinear(intensity * GIColorToGamma(value));
                }
                else
                {
                    float value;
                    // Copied rather than read through a cast pointer, since the row is a byte
                    // array and gives no promise of float alignment. The index counts floats, so x
                    // = 2 reads red from byte 9 x 4 = 36.
                    std::memcpy(&value, row + (static_cast<size_t>(x) * 4 + 1 + c) * sizeof(float), sizeof(float));
                    // Without convert, a linear 0.5 at intensity 2 becomes gamma 0.735, scaled
                    // 1.47, then about 2.34 linear. That is more than double, because the scaling
                    // is done in gamma.
                    out[c] = convert ? GIColorToLinear(intensity * value) : GIColorToLinear(intensity * GIColorToGamma(value));
                }
            }
            out[3] = 1.0f;
        }
    }
    return true;
}

bool ProcessSkybox(const GIAmbientInput& ambient, int32_t resolution, float* faces)
{
    if (resolution <= 0 || faces == nullptr)
        return false;
    const size_t size = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
    // The sky's result is returned as it is: a failed draw does not fall back to the flat colour.
    if (ambient.mode == 0 && ambient.skybox != nullptr)
        return RenderSkyboxFaces(*ambient.skybox, ambient.intensity, resolution, faces);
    if (ambient.mode == 1)
    {
        // Indexed by face in the order +X, -X, +Y, -Y, +Z, -Z, so sky and ground have to stay at 2
        // and 3.
        const ColorRGBAf* colors[6] = {&ambient.equator, &ambient.equator, &ambient.sky,
                                       &ambient.ground,  &ambient.equator, &ambient.equator};
        std::vector<ColorRGBA32> image(size);
        for (int32_t face = 0; face < 6; ++face)
        {
            image.assign(size, ColorRGBA32::FromColorRGBAf(*colors[face]));
            // Intensity is fixed at 1 here and unused in the flat fill below, so the ambient
            // intensity affects the drawn sky alone. ComputeEnvironmentHash accordingly hashes it
            // only in that branch.
            ConvertEnvironmentFace(faces, resolution, face, image.data(), 1.0f, true);
        }
        return true;
    }
    const ColorRGBAf sky = LinearColor(ambient.sky);
    for (size_t i = 0; i < size * 6; ++i)
    {
        faces[i * 4 + 0] = sky.r;
        faces[i * 4 + 1] = sky.g;
        faces[i * 4 + 2] = sky.b;
        faces[i * 4 + 3] = sky.a;
    }
    return true;
}

// The hash is both input and output: its words seed the call and are then overwritten. Repeated
// calls therefore chain, and swapping two of them gives another result.
void HashGIValue(Hash128& hash, const void* bytes, size_t length)
{
    SpookyHash::Hash128(bytes, length, &hash.u64[0], &hash.u64[1]);
}

// The branches mirror those of ProcessSkybox, including skybox mode without a material falling
// through to the flat colour. A setting that starts to affect the faces has to be added here as
// well.
Hash128 ComputeEnvironmentHash(const GIAmbientInput& ambient)
{
    Hash128 hash;
    if (ambient.mode == 0 && ambient.skybox != nullptr)
    {
        hash = ComputeSkyboxHash(*ambient.skybox);
        HashGIValue(hash, &ambient.intensity, sizeof(ambient.intensity));
    }
    else if (ambient.mode == 1)
        for (const ColorRGBAf* color : {&ambient.sky, &ambient.equator, &ambient.ground})
        {
            const ColorRGBAf linear = LinearColor(*color);
            HashGIValue(hash, &linear, sizeof(linear));
        }
    else if (ambient.sky.r != 0.0f || ambient.sky.g != 0.0f || ambient.sky.b != 0.0f)
    {
        const ColorRGBAf linear = LinearColor(ambient.sky);
        HashGIValue(hash, &linear, sizeof(linear));
    }
    // Hashed in every branch, so two modes that yield the same faces, such as flat and a skybox
    // mode without material, still hash differently.
    HashGIValue(hash, &ambient.mode, sizeof(ambient.mode));
    HashGIValue(hash, &kEnvironmentHashConstant, sizeof(kEnvironmentHashConstant));
    return hash;
}

namespace
{
int32_t QuantiseSkyDirection(float value)
{
    // Steps of a thousandth keep tiny changes in the sun's rotation from changing the hash: 0.7071
    // and 0.7074 both become 707.
    return static_cast<int32_t>(value * 1000.0f + 0.5f);
}

Hash128 HashSkyValue(const void* bytes, size_t length)
{
    Hash128 hash;
    HashGIValue(hash, bytes, length);
    return hash;
}

void HashPropertyName(Hash128& hash, const FastPropertyName& name)
{
    // Hashes the characters of the name without the terminator, so the result depends on the
    // spelling and not on how the name object is stored.
    const char* text = name.GetName();
    HashGIValue(hash, text, std::strlen(text));
}
} // namespace

Hash128 ComputeSkyboxHash(const Material& material)
{
    Vector3f direction(0.0f, 0.0f, -1.0f);
    // The result is ignored on purpose of the default: while the sun's transform has no hierarchy,
    // the hash uses (0, 0, -1) and may change once the real direction can be read.
    GetSkyLightDirection(direction);
    const int32_t quantised[3] = {QuantiseSkyDirection(direction.x), QuantiseSkyDirection(direction.y), QuantiseSkyDirection(direction.z)};
    const Hash128 lit = HashSkyValue(quantised, sizeof(quantised));
    Hash128 hash = ComputeMaterialGIHash(material);
    uint8_t joined[32] = {};
    // The light's hash fills the upper 16 bytes and the lower 16 stay zero; the material's hash
    // enters as the seed of the next call instead.
    std::memcpy(joined + 16, &lit, sizeof(lit));
    HashGIValue(hash, joined, sizeof(joined));
    return hash;
}

Hash128 ComputeMaterialGIHash(const Material& material)
{
    const VeltoPropertySheet& saved = material.GetSavedProperties();
    std::vector<Hash128> entries;
    for (const auto& [name, texEnv] : saved.m_TexEnvs)
    {
        // Each property starts from a fresh hash instead of continuing the last one, so its entry
        // does not depend on its place in the map. The sort below needs this.
        Hash128 entry;
        HashPropertyName(entry, name);
        HashGIValue(entry, &texEnv.m_Scale, sizeof(float) * 2);
        HashGIValue(entry, &texEnv.m_Offset, sizeof(float) * 2);
        // A slot without a texture still counts, with its name, scale and offset.
        if (const Texture* texture = texEnv.m_Texture)
        {
            const GLTextureSettings& settings = texture->GetSettings();
            for (const int32_t value : {settings.m_WrapU, settings.m_WrapV, settings.m_WrapW, settings.m_FilterMode})
                HashGIValue(entry, &value, sizeof(value));
        }
        entries.push_back(entry);
    }
    for (const auto& [name, value] : saved.m_Floats)
    {
        Hash128 entry;
        HashPropertyName(entry, name);
        HashGIValue(entry, &value, sizeof(value));
        entries.push_back(entry);
    }
    for (const auto& [name, color] : saved.m_Colors)
    {
        Hash128 entry;
        HashPropertyName(entry, name);
        HashGIValue(entry, &color, sizeof(color));
        entries.push_back(entry);
    }
    // Sorting the finished entries by their two words makes the combined hash the same for equal
    // properties, whatever order the maps yield them in.
    std::sort(entries.begin(), entries.end(), [](const Hash128& a, const Hash128& b)
              { return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1]; });
    Hash128 hash;
    if (!entries.empty())
        HashGIValue(hash, entries.data(), entries.size() * sizeof(Hash128));
    const uint32_t flags = material.GetLightmapFlags();
    HashGIValue(hash, &flags, sizeof(flags));
    const core::string& keywords = material.GetShaderKeywords();
    HashGIValue(hash, keywords.c_str(), keywords.size());
    const int32_t colorSpace = static_cast<int32_t>(GetActiveColorSpace());
    HashGIValue(hash, &colorSpace, sizeof(colorSpace));
    const GISettings* gi = GetGISettings();
    // Without GI settings the boost counts as 1, so that case hashes the same as settings with a
    // boost of 1.
    const float boost = gi != nullptr ? gi->m_AlbedoBoost : 1.0f;
    HashGIValue(hash, &boost, sizeof(boost));
    return hash;
}
