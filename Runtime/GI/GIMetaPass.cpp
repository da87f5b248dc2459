/*
 * Draws the mesh renderers of a GI system in its UV space with their materials' meta passes and
 * turns the result into albedo or emission texels. RenderGISystemWithMetaPass collects the objects
 * and calls RenderGIAlbedo or RenderGIEmission; both go through RenderMeta, which has
 * RenderGIMetaPassImage draw and read back an image, then packs and post-processes it. The mode
 * picks the render target and the texel size written, while the flags pick the image format, so
 * the two must agree or the render fails. The matrices, sRGB write and wireframe state are saved
 * before the drawing and put back after it.
 */
#include "Runtime/GI/GIMetaPass.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GISceneDataLoading.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GISettings/GISettings.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshDrawHelpers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Texture and render-texture formats of the meta images.
constexpr TextureFormat kMetaImageFormatRGBA8 = kTexFormatARGB32;
constexpr TextureFormat kMetaImageFormatHalf = kTexFormatRGBAHalf;
constexpr int kRenderTextureFormatARGB32 = 0;
constexpr int kRenderTextureFormatARGBHalf = 2;
// What the runtime asks of a system's render: albedo twice the size,
// reduced once, after two dilation passes.
constexpr int32_t kSystemDownsample = 1;
constexpr int32_t kSystemDilationPasses = 2;

// Either emission flag is enough, whatever the mode is. RenderMeta chooses the half-float image by
// this, so an albedo render given an emission flag cannot pass its texel size check.
bool WantsEmissionImage(uint32_t flags)
{
    return (flags & (kGIMetaRealtimeEmission | kGIMetaBakedEmission)) != 0;
}

// The texel's id, read at its relative place in the map; 0 without a map.
struct TexelIds
{
    // A map that is null, empty or holds fewer texels than its width and height claim is dropped
    // here, so At cannot read past the array. Dilate then takes every neighbour in the window.
    TexelIds(const GITexelIdMap* map, int32_t width, int32_t height)
        : m_Map(map != nullptr && map->width > 0 && map->height > 0 &&
                        map->texels.size() >= static_cast<size_t>(map->width) * static_cast<size_t>(map->height)
                    ? map
                    : nullptr),
          m_Width(width), m_Height(height)
    {
    }
    bool Active() const { return m_Map != nullptr; }
    // Call only while Active, with x and y inside the image. The product is formed in 64 bits
    // before the division, so it neither overflows nor loses the fraction early: with a map 64
    // wide and an image 128 wide, x = 127 gives 127 * 64 / 128 = 63, the map's last column.
    uint32_t At(int32_t x, int32_t y) const
    {
        const int64_t mx = static_cast<int64_t>(x) * m_Map->width / m_Width;
        const int64_t my = static_cast<int64_t>(y) * m_Map->height / m_Height;
        return m_Map->texels[static_cast<size_t>(my * m_Map->width + mx)];
    }

    // Borrowed, not copied: the map must outlive this object. Null means no id test.
    const GITexelIdMap* m_Map;
    int32_t m_Width;
    int32_t m_Height;
};

// One dilation pass from `from` into `to` (both width x height texels of
// four channels). Accumulate(neighbour) adds a valid neighbour; Fill(texel)
// writes the result when one counted.
template <class Texel, class Sum>
void Dilate(const Texel* from, Texel* to, int32_t width, int32_t height, const TexelIds& ids)
{
    // Reads only `from` and writes only `to`, so a texel filled in this pass cannot feed its
    // neighbours before the next one. Each pass therefore grows the covered area by one texel at
    // most.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            // Texels that already have alpha are carried over unchanged; only empty ones are
            // computed.
            if (Sum::HasAlpha(from[at]))
            {
                to[at] = from[at];
                continue;
            }
            const uint32_t own = ids.Active() ? ids.At(x, y) : 0u;
            Sum sum;
            // The window is cut at the image border, so a corner looks at four texels instead of
            // nine. The centre is visited too, but its alpha is 0 and the sum ignores it.
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx)
                {
                    // Without this test colour would spread from a region of one id into a region
                    // of another.
                    if (ids.Active() && ids.At(nx, ny) != own)
                        continue;
                    sum.Add(from[static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx)]);
                }
            sum.Fill(to[at]);
        }
}

// Laid over the callers' packed bytes by reinterpret_cast, so it must stay exactly four bytes with
// alpha last.
struct TexelRGBA8
{
    uint8_t c[4];
};
// Laid over packed half floats in the same way: eight bytes, alpha last.
struct TexelHalf
{
    uint16_t c[4];
};

// Sums in whole numbers: with a = alpha / 255, 255 x (sum of a x r / 255) /
// (sum of a) is sum(alpha x r) / sum(alpha) exactly, so the truncation
// matches the colour a lone neighbour has.
struct SumRGBA8
{
    static bool HasAlpha(const TexelRGBA8& t) { return t.c[3] != 0; }
    void Add(const TexelRGBA8& t)
    {
        if (t.c[3] == 0)
            return;
        ++count;
        alpha += t.c[3];
        for (int i = 0; i < 3; ++i)
            colour[i] += static_cast<uint64_t>(t.c[3]) * t.c[i];
    }
    // Colour is weighted by alpha, and alpha is the plain mean of the neighbours that counted.
    // With red 200 at alpha 255 and red 100 at alpha 51, the red sum is 51000 + 5100 = 56100 and
    // the alpha sum is 306, so red becomes 56100 / 306 = 183 and alpha 306 / 2 = 153.
    void Fill(TexelRGBA8& t) const
    {
        if (count == 0)
            return;
        for (int i = 0; i < 3; ++i)
            t.c[i] = static_cast<uint8_t>(colour[i] / alpha);
        // Each counted neighbour has alpha of at least 1, so the mean is never 0 and the filled
        // texel counts as valid in the next pass.
        t.c[3] = static_cast<uint8_t>(alpha / count);
    }
    uint32_t count = 0;
    uint64_t alpha = 0;
    uint64_t colour[3] = {0, 0, 0};
};

// The same weighting as SumRGBA8, done in floats since half-float colours may exceed 1 and need no
// truncation to whole steps.
struct SumHalf
{
    static bool HasAlpha(const TexelHalf& t) { return HalfToFloat(t.c[3]) != 0.0f; }
    void Add(const TexelHalf& t)
    {
        const float a = HalfToFloat(t.c[3]);
        // Written as a negated comparison so that a NaN alpha is turned away together with zero
        // and negative ones. This keeps the divisor in Fill above 0 whenever count is.
        if (!(a > 0.0f))
            return;
        ++count;
        alpha += a;
        for (int i = 0; i < 3; ++i)
            colour[i] += a * HalfToFloat(t.c[i]);
    }
    void Fill(TexelHalf& t) const
    {
        if (count == 0)
            return;
        for (int i = 0; i < 3; ++i)
            t.c[i] = FloatToHalf(colour[i] / alpha);
        t.c[3] = FloatToHalf(alpha / static_cast<float>(count));
    }
    uint32_t count = 0;
    float alpha = 0.0f;
    float colour[3] = {0.0f, 0.0f, 0.0f};
};

// A 2x2 box reduction in place: W x H texels become (W / 2) x (H / 2).
void Reduce(TexelRGBA8* texels, int32_t width, int32_t height)
{
    // An odd last column or row is left out: 5 x 4 texels become 2 x 2 and column 4 is not read.
    const int32_t w = width / 2, h = height / 2;
    // Working in place relies on this order. The write index y * w + x never passes the first
    // texel of the block just read, so blocks still to come are intact; walking backwards would
    // overwrite them.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const TexelRGBA8* a = texels + static_cast<size_t>(2 * y) * static_cast<size_t>(width) + static_cast<size_t>(2 * x);
            const TexelRGBA8* b = a + width;
            TexelRGBA8 out;
            // All four channels are averaged alike, without weighting colour by alpha. The sum is
            // an int, so it cannot overflow, and the division truncates: 255, 255, 255 and 0 give
            // 765 / 4 = 191.
            for (int i = 0; i < 4; ++i)
                out.c[i] = static_cast<uint8_t>((a[0].c[i] + a[1].c[i] + b[0].c[i] + b[1].c[i]) / 4);
            texels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = out;
        }
}

// The same in-place walk for half floats; the average is taken in float and rounded only when it
// is stored as a half again.
void Reduce(TexelHalf* texels, int32_t width, int32_t height)
{
    const int32_t w = width / 2, h = height / 2;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const TexelHalf* a = texels + static_cast<size_t>(2 * y) * static_cast<size_t>(width) + static_cast<size_t>(2 * x);
            const TexelHalf* b = a + width;
            TexelHalf out;
            for (int i = 0; i < 4; ++i)
                out.c[i] =
                    FloatToHalf((HalfToFloat(a[0].c[i]) + HalfToFloat(a[1].c[i]) + HalfToFloat(b[0].c[i]) + HalfToFloat(b[1].c[i])) * 0.25f);
            texels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = out;
        }
}

// Works on two temporary copies, so the source image is left unchanged. The destination needs room
// for the reduced image only, with its rows packed.
template <class Texel, class Sum>
void PostProcess(const Texel* image, int32_t width, int32_t height, int32_t downsample, int32_t passes, void* destination,
                 const GITexelIdMap* map)
{
    // On bad input the destination is not written at all, and the caller is not told.
    if (image == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return;
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    dynamic_array<Texel> first(texels, kMemTempAlloc);
    dynamic_array<Texel> second(texels, kMemTempAlloc);
    // Fill leaves its target alone when no neighbour counted, so this buffer must start as zeros;
    // otherwise such texels would carry uninitialised memory into the result.
    std::memset(second.data(), 0, texels * sizeof(Texel));
    std::memcpy(first.data(), image, texels * sizeof(Texel));
    Texel* a = first.data();
    Texel* b = second.data();
    const TexelIds ids(map, width, height);
    // After each swap `a` names the newest image, and with zero passes it is still the plain copy.
    // The older buffer is reused as the next target; a texel still empty there keeps its earlier
    // value of alpha 0.
    for (int32_t i = 0; i < passes; ++i)
    {
        Dilate<Texel, Sum>(a, b, width, height, ids);
        std::swap(a, b);
    }
    int32_t w = width, h = height;
    // Stops early once a side is below 2, so no side is ever halved to 0. Each round reads the
    // rows at the width the previous round left.
    for (int32_t i = 0; i < downsample && w >= 2 && h >= 2; ++i)
    {
        Reduce(a, w, h);
        w /= 2;
        h /= 2;
    }
    std::memcpy(destination, a, static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(Texel));
}

// The meta pass of a shader's subshader: the last pass whose light mode is
// "Meta"; -1 when none.
int32_t FindMetaPass(Shader* shader, int32_t subShader)
{
    // A missing shader, a shader with no parsed form and a subshader index out of range all give
    // -1, the same answer as a subshader without the pass.
    Prismal::IntShader* runtime = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (runtime == nullptr || subShader < 0 || subShader >= runtime->GetSubShaderCount())
        return -1;
    const Prismal::SubShader& sub = runtime->GetSubShader(subShader);
    const ShaderTagID meta = kPassTypeTagIDs[kPassTypeMeta];
    // Walking from the end makes the last match win. A tag id of 0 matches nothing, so it cannot
    // select a pass by accident.
    for (int32_t i = sub.GetPassCount() - 1; i >= 0; --i)
        if (meta != 0 && sub.GetPass(i).GetTag(kTagLightMode) == meta)
            return i;
    return -1;
}

// A null material means that nothing can be drawn with it; pass and subShader are to be used only
// when material is set.
struct MetaMaterial
{
    Material* material = nullptr;
    int32_t pass = -1;
    int32_t subShader = 0;
};

// Sets the material only when its active subshader has a meta pass, so callers need to test just
// that one field.
MetaMaterial ResolveMetaMaterial(Material* material)
{
    MetaMaterial out;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return out;
    out.subShader = shader->GetActiveSubShaderIndex();
    out.pass = FindMetaPass(shader, out.subShader);
    if (out.pass >= 0)
        out.material = material;
    return out;
}

// The "Standard" material the objects without a meta pass of their own
// fall back to; made once and kept.
MetaMaterial GetFallbackMetaMaterial()
{
    // Held by PPtr rather than by raw pointer: if the material is no longer loaded, GetIfLoaded
    // gives null and a new one is made. A failed shader lookup stores nothing, so the next call
    // tries again.
    static PPtr<Material> s_Standard;
    Material* material = s_Standard.GetIfLoaded();
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
        if (shader == nullptr)
            return {};
        material = Material::CreateMaterial(shader, kHideFlagsHiddenObject);
        s_Standard = material;
    }
    // Resolved on each call instead of being cached, because the active subshader index is read
    // from the shader each time.
    return ResolveMetaMaterial(material);
}

// Makes the result fit for %s in the messages below, where a slot's material may be null.
const char* NameOrNA(const Object* object)
{
    const char* name = object != nullptr ? object->GetName() : nullptr;
    return name != nullptr ? name : "N/A";
}

// Writes the object's place to both vectors, so the vertex control may choose either UV set and
// still find the same scale and offset.
void SetBuiltinLightmapST(GfxDevice& device, const Vector4f& value)
{
    // -2 means not looked up yet and -1 means looked up but not found. The search by name thus
    // runs once for each vector, and a missing one is skipped from then on.
    static int32_t s_Static = -2, s_Dynamic = -2;
    if (s_Static == -2 && !FindBuiltinVector("velto_LightmapST", &s_Static))
        s_Static = -1;
    if (s_Dynamic == -2 && !FindBuiltinVector("velto_DynamicLightmapST", &s_Dynamic))
        s_Dynamic = -1;
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    if (s_Static >= 0)
        builtins.vectors[s_Static] = value;
    if (s_Dynamic >= 0)
        builtins.vectors[s_Dynamic] = value;
    builtins.isDirty = true;
}
} // namespace

Vector4f GetGIMetaVertexControl(uint32_t flags)
{
    return (flags & kGIMetaFirstUVSet) != 0 ? Vector4f(1.0f, 0.0f, 0.0f, 0.0f) : Vector4f(0.0f, 1.0f, 0.0f, 0.0f);
}

// In albedo mode x is 1 even without the albedo flag. The emission mode does not set y by itself:
// one of the emission flags must be given.
Vector4f GetGIMetaFragmentControl(uint32_t flags, int32_t mode)
{
    return Vector4f((flags & kGIMetaAlbedo) != 0 || mode == kGIMetaModeAlbedo ? 1.0f : 0.0f, WantsEmissionImage(flags) ? 1.0f : 0.0f, 0.0f,
                    0.0f);
}

// Bit 2 of the material's flags vetoes both kinds; bit 0 is needed for realtime and bit 1 for
// baked. Under the realtime flag, 1 and 3 are drawn (3 & 5 = 1), while 5 is not (5 & 5 = 5).
bool IsDrawnInGIEmission(uint32_t flags, uint32_t lightmapFlags)
{
    return ((flags & kGIMetaRealtimeEmission) != 0 && (lightmapFlags & 5u) == 1u) ||
           ((flags & kGIMetaBakedEmission) != 0 && (lightmapFlags & 6u) == 2u);
}

// Slots beyond the batch's submeshes reuse its last one. With firstSubMesh 4 and subMeshCount 2,
// slot 0 gives 4 and slot 3 gives 4 + 1 = 5. A count of 0 sets no limit, so slot 3 then gives 4 +
// 3 = 7.
int32_t GetGIMetaSubsetIndex(const StaticBatchInfo& batch, int32_t slot)
{
    const int32_t count = batch.subMeshCount;
    return batch.firstSubMesh + (count == 0 || slot < count ? slot : count - 1);
}

void PostProcessRGBA8(const uint8_t* image, int32_t width, int32_t height, int32_t downsample, int32_t passes, void* destination,
                      const GITexelIdMap* ids)
{
    PostProcess<TexelRGBA8, SumRGBA8>(reinterpret_cast<const TexelRGBA8*>(image), width, height, downsample, passes, destination, ids);
}

void PostProcessRGBAHalf(const uint16_t* image, int32_t width, int32_t height, int32_t downsample, int32_t passes, void* destination,
                         const GITexelIdMap* ids)
{
    PostProcess<TexelHalf, SumHalf>(reinterpret_cast<const TexelHalf*>(image), width, height, downsample, passes, destination, ids);
}

namespace
{
// The destination needs width x height texels when postProcess is off and the reduced size when it
// is on, at 4 bytes a texel for albedo and 8 for emission.
bool RenderMeta(int32_t mode, int32_t width, int32_t height, const GIMetaObject* objects, size_t count, void* destination, int32_t downsample,
                int32_t passes, uint32_t flags, bool postProcess, const GITexelIdMap* ids)
{
    if (width <= 0 || height <= 0 || destination == nullptr)
        return false;
    ImageBuffer image(width, height, WantsEmissionImage(flags) ? kMetaImageFormatHalf : kMetaImageFormatRGBA8);
    if (!image.HasPixels())
        return false;
    if (!RenderGIMetaPassImage(mode, objects, count, flags, image, mode == kGIMetaModeAlbedo))
        return false;
    const size_t bytesPerTexel = mode == kGIMetaModeAlbedo ? 4 : 8;
    // Checked before the copy below, which takes bytesPerTexel for each texel of a row and would
    // misread an image of another format.
    if (static_cast<size_t>(GetTextureFormatBytesPerPixel(image.format)) != bytesPerTexel)
    {
        // The image's texels are not the destination's: the flags asked for
        // another format than the mode writes.
        ErrorString(Format("GI: a %s render needs a %d-byte image format.", mode == kGIMetaModeAlbedo ? "albedo" : "emission",
                           static_cast<int>(bytesPerTexel))
                        .c_str());
        return false;
    }
    // Copied row by row through GetRow, since the post-processing expects rows without gaps
    // whatever the spacing in the image is.
    dynamic_array<uint8_t> packed(static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerTexel, kMemTempAlloc);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(packed.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * bytesPerTexel, image.GetRow(y),
                    static_cast<size_t>(width) * bytesPerTexel);
    if (!postProcess)
        std::memcpy(destination, packed.data(), packed.size());
    else if (mode == kGIMetaModeAlbedo)
        PostProcessRGBA8(packed.data(), width, height, downsample, passes, destination, ids);
    else
        PostProcessRGBAHalf(reinterpret_cast<const uint16_t*>(packed.data()), width, height, downsample, passes, destination, ids);
    return true;
}
} // namespace

bool RenderGIAlbedo(int32_t width, int32_t height, const GIMetaObject* objects, size_t count, void* destination, int32_t downsample,
                    int32_t passes, uint32_t flags, bool postProcess, const GITexelIdMap* ids)
{
    // Albedo also turns down the null renderer and logs an error, while emission below only asks
    // for a device and fails silently.
    if (!HasGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return RenderMeta(kGIMetaModeAlbedo, width, height, objects, count, destination, downsample, passes, flags, postProcess, ids);
}

bool RenderGIEmission(int32_t width, int32_t height, const GIMetaObject* objects, size_t count, void* destination, int32_t downsample,
                      int32_t passes, uint32_t flags, bool postProcess, const GITexelIdMap* ids)
{
    if (!HasGfxDevice())
        return false;
    return RenderMeta(kGIMetaModeEmission, width, height, objects, count, destination, downsample, passes, flags, postProcess, ids);
}

// Returns whether the read-back worked. The image must already have its pixels and its size, as
// the target is made to match it.
bool RenderGIMetaPassImage(int32_t mode, const GIMetaObject* objects, size_t count, uint32_t flags, ImageBuffer& image, bool swap)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (!HasGfxDevice() || pool == nullptr || !image.HasPixels())
        return false;
    const bool albedo = mode == kGIMetaModeAlbedo;
    RenderTexture* target = pool->GetTempTexture(image.width, image.height, 0, albedo ? kRenderTextureFormatARGB32 : kRenderTextureFormatARGBHalf,
                                                 albedo ? 2 : 1, 0, 1, 0);
    if (target == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // A frame is begun only when none is running, and only then ended here; a frame the caller
    // opened stays open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const bool sRGBWrite = device.GetSRGBWrite();
    // Albedo is written with sRGB conversion and emission without it, to match their targets.
    device.SetSRGBWrite(albedo);
    RenderTexture::SetActive(target);
    device.Clear(7, albedo ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);

    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    // The objects are drawn as their UVs lie, never mirrored.
    const bool inverted = device.GetInvertProjectionMatrix();
    device.SetInvertProjectionMatrix(false);
    Matrix4x4f ortho;
    // Maps UV 0 to 1 across the whole target. With view and world at identity, a vertex placed by
    // its lightmap UV lands on its own texel.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    DrawObjectsWithMetaPass(flags, objects, count, mode);
    // Again as lines, so that thin triangles still cover their texels.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(true);
    DrawObjectsWithMetaPass(flags, objects, count, mode);
    device.SetWireframe(wireframe);

    // Must come while the target is still active and before it goes back to the pool. A failed
    // read does not return here, so the state below is restored in either case.
    const bool read = device.ReadPixels(&image, 0, 0, image.width, image.height, 0, 0);

    device.SetSRGBWrite(sRGBWrite);
    device.SetInvertProjectionMatrix(inverted);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    pool->ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    // Moves the alpha byte from the front to the end: 255, 10, 20, 30 becomes 10, 20, 30, 255.
    // Dilation looks for alpha in the fourth byte, so it needs this order.
    if (swap && GetTextureFormatBytesPerPixel(image.format) == 4)
        for (int32_t y = 0; y < image.height; ++y)
        {
            uint8_t* row = image.GetRow(y);
            for (int32_t x = 0; x < image.width; ++x, row += 4)
            {
                const uint8_t a = row[0];
                row[0] = row[1];
                row[1] = row[2];
                row[2] = row[3];
                row[3] = a;
            }
        }
    RenderTexture::SetActive(nullptr);
    return read;
}

void DrawObjectsWithMetaPass(uint32_t flags, const GIMetaObject* objects, size_t count, int32_t mode)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    // Fetched once for the whole call; it may be empty, which matters only for slots whose own
    // material has no meta pass.
    const MetaMaterial fallback = GetFallbackMetaMaterial();

    static const FastPropertyName kVertexControl("velto_MetaVertexControl");
    static const FastPropertyName kFragmentControl("velto_MetaFragmentControl");
    static const FastPropertyName kOneOverBoost("velto_OneOverOutputBoost");
    static const FastPropertyName kMaxOutput("velto_MaxOutputValue");
    static const FastPropertyName kUseLinear("velto_UseLinearSpace");
    ShaderPropertySheet& globals = context->properties;
    globals.SetVector(kVertexControl, GetGIMetaVertexControl(flags), 0);
    globals.SetVector(kFragmentControl, GetGIMetaFragmentControl(flags, mode), 0);
    const GISettings* gi = GetGISettings();
    // A boost of 0 or missing settings count as 1, which avoids a division by zero. A boost of 2
    // hands the shader 0.5.
    const float boost = gi != nullptr && gi->m_AlbedoBoost != 0.0f ? gi->m_AlbedoBoost : 1.0f;
    globals.SetFloat(kOneOverBoost, 0, 1.0f / boost);
    globals.SetFloat(kMaxOutput, 0, 0.97f);
    globals.SetFloat(kUseLinear, 0, GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);

    for (size_t o = 0; o < count && objects != nullptr; ++o)
    {
        const GIMetaObject& object = objects[o];
        // Objects that are not loaded are skipped without a message instead of being loaded in the
        // middle of a render.
        Object* found = InstanceIDToObjectIfLoaded(object.instanceID);
        // Terrains draw through their module, which the player does not have.
        if (found == nullptr || !found->IsDerivedFrom<MeshRenderer>())
            continue;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(found);
        Mesh* mesh = renderer.GetCachedMesh();
        const int32_t slots = renderer.GetMaterialCount();
        if (mesh == nullptr || slots <= 0)
            continue;
        const Matrix4x4f world = renderer.GetLocalToWorldMatrix();
        const Vector4f scaleOffset(object.scaleOffset[0], object.scaleOffset[1], object.scaleOffset[2], object.scaleOffset[3]);
        SetBuiltinLightmapST(device, scaleOffset);
        const StaticBatchInfo& batch = renderer.GetRendererData().staticBatchInfo;
        // One draw for each material slot. A slot that fails is skipped alone, so the renderer's
        // other slots still add to the image.
        for (int32_t slot = 0; slot < slots; ++slot)
        {
            Material* own = PPtr<Material>::FromInstanceID(renderer.GetMaterial(slot)).Get();
            MetaMaterial meta = ResolveMetaMaterial(own);
            if (meta.material == nullptr)
                meta = fallback;
            if (meta.material == nullptr)
            {
                PrintConsole("GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be affecting "
                             "GI.\n",
                             NameOrNA(own), NameOrNA(&renderer));
                continue;
            }
            // Tests the material that will really be drawn, so for a fallback it is the fallback's
            // flags that decide.
            if (mode == kGIMetaModeEmission && !IsDrawnInGIEmission(flags, meta.material->GetLightmapFlags()))
                continue;
            // The returned mask tells the draw which vertex channels the pass needs; all bits set
            // is the failure value and must not reach the draw.
            const uint32_t channels = meta.material->SetPass(meta.pass, *context, meta.subShader);
            if (channels == 0xFFFFFFFFu)
            {
                ErrorStringObject(Format("GI: Setting up material '%s' failed. Does your shader have compilation errors? Object '%s' will not be "
                                         "affecting GI.",
                                         NameOrNA(meta.material), NameOrNA(&renderer))
                                      .c_str(),
                                  object.instanceID);
                continue;
            }
            if (ShaderPropertySheet* custom = renderer.GetCustomProperties())
                device.SetShaderProperties(custom);
            device.SetWorldMatrix(world);
            DrawMeshSubsetWithChannels(channels, *mesh, GetGIMetaSubsetIndex(batch, slot), renderer.GetCachedAdditionalVertexStreams());
        }
    }
    // Back to zero, so that later draws using these global properties do not see this render's
    // choice.
    globals.SetVector(kVertexControl, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
    globals.SetVector(kFragmentControl, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
}

void CollectGIMetaObjects(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, dynamic_array<GIMetaObject>& out)
{
    out.clear();
    const EnlightenSystemInformation* system = mapping.FindSystemByInputHash(inputSystemHash);
    if (system == nullptr)
        return;
    const auto& renderers = mapping.GetRenderers();
    // Both ends are clamped to the renderer array. With 10 renderers, an index of 8 and a size of
    // 5, the loop runs over 8 and 9 only.
    const size_t first = std::min<size_t>(system->rendererIndex, renderers.size());
    const size_t last = std::min<size_t>(first + system->rendererSize, renderers.size());
    for (size_t i = first; i < last; ++i)
    {
        // The terrain pairs keep their default of 0; only the id and the place are filled in.
        GIMetaObject& object = out.emplace_back();
        object.instanceID = renderers[i].renderer.GetInstanceID();
        const Vector4f& st = renderers[i].dynamicLightmapSTInSystem;
        object.scaleOffset[0] = st.x;
        object.scaleOffset[1] = st.y;
        object.scaleOffset[2] = st.z;
        object.scaleOffset[3] = st.w;
    }
}

bool RenderGISystemWithMetaPass(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, const GISystemData& data, int32_t width,
                                int32_t height, bool emission, void* out)
{
    // The upper limit of 16384 keeps the doubled size at 32768 or less.
    if (width <= 0 || height <= 0 || width > (1 << 14) || height > (1 << 14))
        return false;
    dynamic_array<GIMetaObject> objects(kMemTempAlloc);
    // An unknown hash leaves the list empty. The render still runs and delivers the cleared image,
    // so true does not prove that the system was found.
    CollectGIMetaObjects(mapping, inputSystemHash, objects);
    const auto* ids = static_cast<const GITexelIdMap*>(data.texelIdMap);
    // The output gets width x height texels, since the doubling and the single reduction cancel
    // out: 64 x 64 is drawn at 128 x 128. The id map may keep its own size, as TexelIds scales the
    // lookup.
    if (emission)
        return RenderGIEmission(width * 2, height * 2, objects.data(), objects.size(), out, kSystemDownsample, kSystemDilationPasses,
                                kGIMetaRealtimeEmission, true, ids);
    return RenderGIAlbedo(width * 2, height * 2, objects.data(), objects.size(), out, kSystemDownsample, kSystemDilationPasses, kGIMetaAlbedo,
                          true, ids);
}
