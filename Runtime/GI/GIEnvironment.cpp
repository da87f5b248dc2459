#include "Runtime/GI/GIEnvironment.h"

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
constexpr uint32_t kEnvironmentHashConstant = 0x0C02D526;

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
    float* out = faces + static_cast<size_t>(face) * size * 4;
    for (size_t i = 0; i < size; ++i)
    {
        const uint8_t bytes[3] = {texels[i].r, texels[i].g, texels[i].b};
        for (int c = 0; c < 3; ++c)
        {
            const float value = bytes[c] / 255.0f;
            out[i * 4 + c] = convert ? GIColorToLinear(value * intensity) : GIColorToLinear(intensity * GIColorToGamma(value));
        }
        out[i * 4 + 3] = 1.0f;
    }
}

bool ProcessSkybox(const GIAmbientInput& ambient, int32_t resolution, float* faces)
{
    if (resolution <= 0 || faces == nullptr)
        return false;
    const size_t size = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
    if (ambient.mode == 0 && ambient.skybox != nullptr)
        return false;
    if (ambient.mode == 1)
    {
        const ColorRGBAf* colors[6] = {&ambient.equator, &ambient.equator, &ambient.sky,
                                       &ambient.ground,  &ambient.equator, &ambient.equator};
        std::vector<ColorRGBA32> image(size);
        for (int32_t face = 0; face < 6; ++face)
        {
            image.assign(size, ColorRGBA32::FromColorRGBAf(*colors[face]));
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

void HashGIValue(Hash128& hash, const void* bytes, size_t length)
{
    SpookyHash::Hash128(bytes, length, &hash.u64[0], &hash.u64[1]);
}

Hash128 ComputeEnvironmentHash(const GIAmbientInput& ambient)
{
    Hash128 hash;
    if (ambient.mode == 0 && ambient.skybox != nullptr)
    {
        // The skybox by its material object until its faces are rendered.
        const InstanceID id = ambient.skybox->GetInstanceID();
        HashGIValue(hash, &id, sizeof(id));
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
    HashGIValue(hash, &ambient.mode, sizeof(ambient.mode));
    HashGIValue(hash, &kEnvironmentHashConstant, sizeof(kEnvironmentHashConstant));
    return hash;
}
