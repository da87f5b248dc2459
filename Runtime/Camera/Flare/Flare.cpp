/*
 * Keeps and draws lens flares. AddFlare hands out a slot index that UpdateFlare fills, and a
 * FlareLayer gives its camera a row of brightness values, one per slot. RenderFlares first lets
 * UpdateVisibility cast rays in jobs and move the values towards 0 or 1, then has geometry jobs
 * build one quad per flare element and draws them in batches by texture. Rows and slots share
 * their indices, so slots are reused but not removed here, and the rows grow with them. The
 * manager exists only between its create and destroy calls, so users of GetFlareManager test for
 * null.
 */
#include "Runtime/Camera/Flare/Flare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Flare, Flare::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Flare)
VELTO_IMPLEMENT_OBJECT_JSON_READ(Flare)
VELTO_IMPLEMENT_OBJECT_CLASS(FlareLayer, FlareLayer::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(FlareLayer)
VELTO_IMPLEMENT_OBJECT_JSON_READ(FlareLayer)

namespace
{
const StaticVertexFormatHandle* const s_FlareVertexFormat = DeclareStaticVertexFormat(kFlareVertexChannels);
const FastPropertyName s_FlareTextureName("_FlareTexture");

FlareManager* s_FlareManager = nullptr;
// The flare material, made from the graphics settings' lens-flare shader and
// kept (with its id, to find it at clean-up) until the manager goes.
Material* s_FlareMaterial = nullptr;
InstanceID s_FlareMaterialID = kInstanceIDNone;

constexpr int kSlotsPerVisibilityJob = 10;
constexpr float kDirectionalRayLength = 10000.0f;

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector3f ForwardOf(Transform& transform)
{
    return RotateVectorByQuat(transform.GetRotation(), Vector3f(0, 0, 1));
}

// One visibility job: up to ten slots of one camera.
struct FlareVisibilityJob
{
    FlareVisibilityInput inputs[kSlotsPerVisibilityJob];
    // Point into the camera's brightness row, which must not be resized while the jobs run.
    float* brightness[kSlotsPerVisibilityJob];
    // Fade speed x the frame's delta time, per slot.
    float step[kSlotsPerVisibilityJob];
    int32_t count;
    IRaycast* raycast;
    IPhysics2D* physics2D;
    PhysicsSceneHandle scene;
    GameObject* cameraObject;
};

// Asks the 3D scene first and the 2D one only when that finds no hit. An absent interface is
// passed over; with neither of them nothing occludes.
bool PhysicsOccludes(void* context, const Vector3f& origin, const Vector3f& direction, float length, int32_t layers)
{
    const FlareVisibilityJob& job = *static_cast<const FlareVisibilityJob*>(context);
    const Ray ray(origin, direction);
    if (job.raycast != nullptr && job.scene != -1)
    {
        RaycastHit hit{};
        if (job.raycast->Raycast(job.scene, ray, layers, kQueryTriggerUseGlobal, hit, length))
            return true;
    }
    if (job.physics2D != nullptr && job.cameraObject != nullptr)
        return job.physics2D->Raycast(*job.cameraObject, ray, length, layers) != nullptr;
    return false;
}

// Each job writes only the brightness values of its own slots, so the jobs need no lock between
// them.
void RunFlareVisibilityJob(void* userData, unsigned index)
{
    FlareVisibilityJob& job = static_cast<FlareVisibilityJob*>(userData)[index];
    for (int32_t i = 0; i < job.count; ++i)
    {
        const float target = ComputeFlareTarget(job.inputs[i], &PhysicsOccludes, &job);
        *job.brightness[i] = StepFlareBrightness(*job.brightness[i], target, job.step[i]);
    }
}

// The fog that dims a flare at view depth d, 0 (none) to 1.
float FogAmount(const RenderSettings* settings, float density, float d)
{
    if (settings == nullptr || density <= 0.0f)
        return 0.0f;
    const float distance = std::fabs(d);
    float visible = 1.0f;
    switch (settings->GetFogMode())
    {
        case kFogLinear:
        {
            // With start 10 and end 110, distance 35 leaves (110 - 35) / 100 = 0.75 visible, hence
            // 0.25 fog. An end not above the start would divide by zero or turn the ramp round, so
            // it counts as no fog.
            const float start = settings->GetLinearFogStart();
            const float end = settings->GetLinearFogEnd();
            visible = end > start ? (end - distance) / (end - start) : 1.0f;
            break;
        }
        case kFogExponential:
            visible = std::exp(-density * distance);
            break;
        default:
        {
            const float x = density * distance;
            visible = std::exp(-x * x);
            break;
        }
    }
    return 1.0f - std::clamp(visible, 0.0f, 1.0f);
}

// One geometry job per flare; the block (entries, then inputs) is freed by
// the combine step.
struct FlareJobBlock
{
    DynamicVBOGeometryJobEntry* entries;
    FlareGeometryInput* inputs;
    int32_t count;
};

// The geometry callbacks are given just the entries, so the block's address lies in the bytes
// directly before them, put there by AllocateFlareJobBlock.
FlareJobBlock* BlockOfEntries(DynamicVBOGeometryJobEntry* entries)
{
    FlareJobBlock* block;
    std::memcpy(&block, reinterpret_cast<uint8_t*>(entries) - sizeof(FlareJobBlock*), sizeof(block));
    return block;
}

// One allocation holds the block, the pointer back to it, the entries, the inputs and the elements
// in that order, so a single free releases all. Each part but the last is rounded up to 16 bytes
// to keep the next one aligned: 40 bytes take 48.
FlareJobBlock* AllocateFlareJobBlock(int32_t count, int32_t elementCount)
{
    const size_t header = (sizeof(FlareJobBlock) + sizeof(FlareJobBlock*) + 15) & ~size_t(15);
    const size_t entriesBytes = (sizeof(DynamicVBOGeometryJobEntry) * static_cast<size_t>(count) + 15) & ~size_t(15);
    const size_t inputsBytes = (sizeof(FlareGeometryInput) * static_cast<size_t>(count) + 15) & ~size_t(15);
    uint8_t* memory = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(
        kMemTempJobAlloc, header + entriesBytes + inputsBytes + sizeof(FlareElement) * static_cast<size_t>(elementCount), 16));
    FlareJobBlock* block = reinterpret_cast<FlareJobBlock*>(memory);
    block->entries = reinterpret_cast<DynamicVBOGeometryJobEntry*>(memory + header);
    block->inputs = reinterpret_cast<FlareGeometryInput*>(memory + header + entriesBytes);
    block->count = count;
    std::memcpy(memory + header - sizeof(FlareJobBlock*), &block, sizeof(block));
    return block;
}

// Must round the inputs' size just as AllocateFlareJobBlock does, or the elements would start at a
// different place from the one reserved.
FlareElement* ElementsOfBlock(FlareJobBlock* block)
{
    return reinterpret_cast<FlareElement*>(reinterpret_cast<uint8_t*>(block->inputs) +
                                           ((sizeof(FlareGeometryInput) * static_cast<size_t>(block->count) + 15) & ~size_t(15)));
}

void RunFlareGeometryJob(DynamicVBOGeometryJobEntry* entries, uint32_t index)
{
    const FlareJobBlock* block = BlockOfEntries(entries);
    if (entries[index].vertexData != nullptr && entries[index].indexData != nullptr)
        BuildFlareGeometry(block->inputs[index], static_cast<uint8_t*>(entries[index].vertexData),
                           static_cast<uint16_t*>(entries[index].indexData));
}

void FreeFlareJobs(DynamicVBOGeometryJobEntry* entries)
{
    VELTO_FREE(kMemTempJobAlloc, BlockOfEntries(entries));
}

// Standard sRGB encoding up to 1, for example 0.5 to about 0.735. Brightness can exceed 1, since a
// slot's own brightness has no upper limit here, and then follows a plain 1/2.2 power.
float LinearToGammaForFlare(float b)
{
    if (b <= 0.0031308f)
        return b <= 0.0f ? 0.0f : b * 12.92f;
    if (b < 1.0f)
        return 1.055f * std::pow(b, 1.0f / 2.4f) - 0.055f;
    if (b == 1.0f)
        return 1.0f;
    return std::pow(b, 1.0f / 2.2f);
}

uint8_t PackChannel(float c)
{
    return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The sRGB decoding curve on one byte, so 128 becomes 55, while 0 and 255 stay as they are.
uint8_t ByteToLinear(uint8_t byte)
{
    const float c = byte / 255.0f;
    float linear;
    if (c <= 0.04045f)
        linear = c / 12.92f;
    else if (c < 1.0f)
        linear = std::pow((c + 0.055f) / 1.055f, 2.4f);
    else
        linear = 1.0f;
    return PackChannel(linear);
}

// Writes 12 bytes of position, 4 of colour and 8 of texture coordinates, a layout that must agree
// with kFlareVertexChannels and kFlareVertexStride. The pointer is advanced, so the next call
// continues behind this vertex.
void WriteFlareVertex(uint8_t*& at, const Vector3f& position, ColorRGBA32 color, float u, float v)
{
    std::memcpy(at, &position, 12);
    std::memcpy(at + 12, &color, 4);
    const float uv[2] = {u, v};
    std::memcpy(at + 16, uv, 8);
    at += kFlareVertexStride;
}
} // namespace

// The asset and the camera's layer.

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Get();
}

// Does nothing without a camera component or a manager. Adding starts the camera's values at 0, so
// its flares fade in.
void FlareLayer::AddToManager()
{
    Camera* camera = QueryComponent<Camera>();
    if (FlareManager* manager = GetFlareManager(); manager != nullptr && camera != nullptr)
        manager->AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    Camera* camera = QueryComponent<Camera>();
    if (FlareManager* manager = GetFlareManager(); manager != nullptr && camera != nullptr)
        manager->RemoveCamera(*camera);
}

// Visibility and geometry.

float ComputeFlareTarget(const FlareVisibilityInput& input,
                         bool (*occluded)(void* context, const Vector3f& origin, const Vector3f& direction, float length, int32_t layers),
                         void* context)
{
    const Vector3f& viewport = input.viewport;
    // A point source behind the camera projects through the centre too: it
    // must lie in front of it as well as within the far clip.
    if (!(input.directional || (viewport.z > 0.0f && viewport.z < input.farClip)))
        return 0.0f;
    // Strictly inside the view; the negated form also turns NaN coordinates into not visible.
    if (!(viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f))
        return 0.0f;
    Vector3f direction;
    float length;
    if (input.directional)
    {
        // For a directional light sourcePosition holds its forward vector, and the ray runs
        // against it, towards the light. A zero vector stays zero instead of being divided by its
        // length.
        const float magnitude = Length(input.sourcePosition);
        direction = magnitude > 0.0f ? input.sourcePosition * (-1.0f / magnitude) : Vector3f(0, 0, 0);
        length = kDirectionalRayLength;
    }
    else
    {
        // The ray ends at the source, so colliders beyond it do not hide the flare.
        const Vector3f towards = input.sourcePosition - input.cameraPosition;
        length = Length(towards);
        direction = length > 0.0f ? towards * (1.0f / length) : Vector3f(0, 0, 0);
    }
    // The query wants the layers to test, the input holds those to skip: 0x4 becomes 0xFFFFFFFB,
    // and all bits set leave no layer that could occlude.
    const int32_t layers = static_cast<int32_t>(~input.ignoreLayers);
    if (occluded != nullptr && occluded(context, input.cameraPosition, direction, length, layers))
        return 0.0f;
    return 1.0f;
}

// Brightens by the full step and dims by half of it, within 0 to 1. With a step of 0.3 it climbs
// 0, 0.3, 0.6, 0.9, 1 and falls 1, 0.85, 0.7.
float StepFlareBrightness(float brightness, float target, float step)
{
    if (target > brightness)
        return std::min(brightness + step, 1.0f);
    if (target < brightness)
        return std::max(brightness - step * 0.5f, 0.0f);
    return brightness;
}

// Finds the part of the texture that holds image m. The cells are worked out with v counted from
// the top and flipped at the end. Layouts 0 and 1 are fixed mixes of large and small cells; a
// higher layout is a square grid with layout - 1 cells a side, so 3 means 2 by 2.
Rectf FlareImageRect(int32_t layout, uint32_t m, const Vector2f& halfTexel)
{
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    bool keepLowerEdges = false;
    if (layout == 0)
    {
        if (m == 0)
            u0 = 0, u1 = 1, v0 = 0, v1 = 0.5f;
        else
        {
            // Below the full-width image lie two columns of cells: m = 4 is column 1, row 1, so u
            // 0.5 to 1 and v 0.75 to 1.
            const uint32_t column = (m - 1) % 2, row = (m - 1) / 2;
            u0 = 0.5f * static_cast<float>(column), u1 = u0 + 0.5f;
            v0 = 0.5f + 0.25f * static_cast<float>(row), v1 = v0 + 0.25f;
        }
    }
    else if (layout == 1)
    {
        keepLowerEdges = m <= 2;
        if (m == 0)
            u0 = 0, u1 = 1, v0 = 0, v1 = 0.5f;
        else if (m == 1)
            u0 = 0, u1 = 0.5f, v0 = 0.5f, v1 = 0.75f;
        else if (m == 2)
            u0 = 0, u1 = 0.5f, v0 = 0.75f, v1 = 1;
        else
        {
            // The right half has small cells from m = 3 on: m = 6 is column 1, row 1, so u 0.75 to
            // 1 and v 0.625 to 0.75.
            const uint32_t column = (m - 3) % 2, row = (m - 3) / 2;
            u0 = 0.5f + 0.25f * static_cast<float>(column), u1 = u0 + 0.25f;
            v0 = 0.5f + 0.125f * static_cast<float>(row), v1 = v0 + 0.125f;
        }
    }
    else
    {
        const uint32_t cells = static_cast<uint32_t>(layout - 1);
        const float cell = 1.0f / static_cast<float>(cells);
        u0 = cell * static_cast<float>(m % cells), u1 = u0 + cell;
        v0 = cell * static_cast<float>(m / cells), v1 = v0 + cell;
    }
    // Half a texel inwards keeps bilinear filtering from blending in the neighbouring image.
    // Images 0 to 2 of layout 1 are drawn in at their larger u and v only.
    if (!keepLowerEdges)
    {
        u0 += halfTexel.x;
        v0 += halfTexel.y;
    }
    u1 -= halfTexel.x;
    v1 -= halfTexel.y;
    // v runs from the bottom of the texture.
    v0 = 1.0f - v0;
    v1 = 1.0f - v1;
    // After the flip v0 is the greater value, so the height is negative: the top half of a texture
    // gives y 1 and height -0.5, before the inset. Adding height to y still yields the other edge.
    return Rectf(u0, v0, u1 - u0, v1 - v0);
}

void BuildFlareGeometry(const FlareGeometryInput& input, uint8_t* vertices, uint16_t* indices)
{
    for (int32_t k = 0; k < input.elementCount; ++k)
    {
        // Counted from 0 in each flare, as the draw range adds its baseVertex. Sixteen bits reach
        // 65535, enough for 16384 elements in one flare.
        const uint16_t base = static_cast<uint16_t>(4 * k);
        const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                  base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
        std::memcpy(indices + 6 * k, quad, sizeof(quad));
    }

    Vector3f eye;
    // A directional light has no place in the world, so a point is set towards it, at twice the
    // near clip distance for a unit forward vector. Transforming it as a vector leaves out the
    // camera's translation.
    if (input.directional)
        eye = input.view.MultiplyVector3(input.position * -input.twiceNearClip);
    else
        eye = input.view.MultiplyPoint3(input.position);
    const float d = eye.z;
    const float planar = std::sqrt(eye.x * eye.x + eye.y * eye.y);
    // Unit direction from the screen's centre to the source, for rotated elements; a source in the
    // centre has none and gets the x axis.
    const Vector2f g = planar > 1e-5f ? Vector2f(eye.x / planar, eye.y / planar) : Vector2f(1, 0);
    float b = input.brightness;
    if (input.useFog)
        b *= 1.0f - FogAmount(GetRenderSettings(), input.fogDensity, d);
    const float gammaB = LinearToGammaForFlare(b);

    uint8_t* at = vertices;
    for (int32_t k = 0; k < input.elementCount; ++k)
    {
        const FlareElement& element = input.elements[k];
        const Rectf rect = FlareImageRect(input.textureLayout, element.imageIndex, input.halfTexel);
        const float ua = rect.x, va = rect.y, ub = rect.x + rect.width, vb = rect.y + rect.height;
        // Growing with the depth cancels the perspective division, so the size on screen does not
        // depend on the distance. A negative depth makes the size negative and mirrors the quad
        // through its centre: d = -10 and element size 5 give -0.5.
        float size = d * element.size * 0.01f;
        if (element.zoom)
            size *= b;
        ColorRGBAf color;
        // With the light's colour an element dims only if it has fade set; otherwise its colour
        // keeps full strength until the brightness reaches 0 and RenderFlares leaves the flare
        // out. An element that uses its own colour alone dims in any case.
        if (element.useLightColor)
        {
            color = ColorRGBAf(element.color.r * input.color.r, element.color.g * input.color.g, element.color.b * input.color.b,
                               element.color.a * input.color.a);
            if (element.fade)
                color = ColorRGBAf(color.r * gammaB, color.g * gammaB, color.b * gammaB, color.a * gammaB);
        }
        else
            color = ColorRGBAf(element.color.r * gammaB, element.color.g * gammaB, element.color.b * gammaB, element.color.a * gammaB);
        ColorRGBA32 packed(PackChannel(color.r), PackChannel(color.g), PackChannel(color.b), PackChannel(color.a));
        if (input.linearColorSpace)
        {
            packed.r = ByteToLinear(packed.r);
            packed.g = ByteToLinear(packed.g);
            packed.b = ByteToLinear(packed.b);
        }
        // Elements lie on the line from the source through the screen's centre: position 0 is the
        // source, 1 the centre and 2 the mirrored point beyond it. With eye.x = 4, position 0.5
        // gives x = 2 and 1.5 gives -2.
        const float along = 1.0f - element.position;
        const Vector3f c(eye.x * along, eye.y * along, d);
        float a, bb;
        // The corners are (a, bb) turned by quarter turns. A rotated quad has one diagonal along
        // g; the factor 1.4, about the square root of 2, keeps it as large as the upright one,
        // whose corners lie that far out.
        if (element.rotate)
            a = 1.4f * size * g.x, bb = 1.4f * size * g.y;
        else
            a = size, bb = size;
        Vector3f corners[4] = {Vector3f(c.x - a, c.y - bb, c.z), Vector3f(c.x + bb, c.y - a, c.z), Vector3f(c.x + a, c.y + bb, c.z),
                               Vector3f(c.x - bb, c.y + a, c.z)};
        // In stereo RenderFlares keeps the device's view matrix, so the vertices must be in world
        // space; otherwise they stay in view space and are drawn with an identity view.
        if (input.stereo)
        {
            // The quad around the centre taken to world space, facing the
            // camera: its offsets along the camera's own axes.
            const Vector3f worldCentre = input.inverseView.MultiplyPoint3(c);
            for (Vector3f& corner : corners)
                corner = worldCentre + input.inverseView.MultiplyVector3(corner - c);
        }
        // For an unrotated quad of negative size corner 0 is the upper right one, hence the right
        // and top edges of the image, ub and va.
        WriteFlareVertex(at, corners[0], packed, ub, va);
        WriteFlareVertex(at, corners[1], packed, ua, va);
        WriteFlareVertex(at, corners[2], packed, ua, vb);
        WriteFlareVertex(at, corners[3], packed, ub, vb);
    }
}

// The manager.

FlareManager::FlareManager() : m_Slots(kMemRenderer)
{
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    m_Systems[0] = dispatch.RegisterSystem("s_HierarchySystemFlareTransformReplacement0", kHierarchyChangeReplaced, &OnTransformReplaced);
    m_Systems[1] = dispatch.RegisterSystem("s_HierarchySystemFlareTransformReplacement1", kHierarchyChangeReplaced, &OnTransformReplaced);
}

FlareManager::~FlareManager()
{
    // Unregistering clears the systems' interest in every hierarchy; the
    // slots' transforms may be gone by now.
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    dispatch.UnregisterSystem(&m_Systems[0]);
    dispatch.UnregisterSystem(&m_Systems[1]);
}

// Returns the index that serves as the flare's handle. An unused slot is taken before the list
// grows.
int FlareManager::AddFlare(int32_t systemIndex)
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        if (m_Slots[i].used != 0)
            continue;
        m_Slots[i].used = 1;
        // The slot's last owner may have left a value in any camera's row; from 0 the new flare
        // fades in.
        for (auto& [camera, brightness] : m_Brightness)
            brightness[i] = 0.0f;
        return static_cast<int>(i);
    }
    FlareSlot slot{};
    slot.color = ColorRGBAf(0, 0, 0, 0);
    slot.position = Vector3f(0, 0, 0);
    slot.flare = kInstanceIDNone;
    // Until UpdateFlare sets a transform, UpdateVisibility passes the slot over and its brightness
    // stays 0.
    slot.transform = nullptr;
    slot.layerMask = 0xFFFFFFFFu;
    slot.ignoreLayers = 0xFFFFFFFFu;
    slot.brightness = 0.0f;
    slot.fadeSpeed = 3.0f;
    slot.systemIndex = systemIndex == 0 ? 0 : 1;
    slot.directional = 0;
    slot.used = 1;
    m_Slots.push_back(slot);
    for (auto& [camera, brightness] : m_Brightness)
        brightness.push_back(0.0f);
    return static_cast<int>(m_Slots.size() - 1);
}

void FlareManager::UpdateFlare(int handle, Object& flare, Transform& transform, bool directional, const ColorRGBAf& color,
                               uint32_t layerMask, uint32_t ignoreLayers, float brightness, float fadeSpeed)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Slots.size())
        return;
    FlareSlot& slot = m_Slots[static_cast<size_t>(handle)];
    slot.used = 1;
    // Kept as an id and looked up at drawing, so an asset that has gone by then is skipped.
    slot.flare = flare.GetInstanceID();
    SetFlareTransform(handle, &transform);
    slot.directional = directional ? 1 : 0;
    slot.color = color;
    slot.layerMask = layerMask;
    slot.ignoreLayers = ignoreLayers;
    slot.brightness = brightness;
    slot.fadeSpeed = fadeSpeed;
}

void FlareManager::SetFlareTransform(int handle, Transform* transform)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Slots.size())
        return;
    FlareSlot& slot = m_Slots[static_cast<size_t>(handle)];
    if (slot.transform == transform)
        return;
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    const TransformHierarchyChangeSystemHandle system = m_Systems[slot.systemIndex];
    if (system != -1)
    {
        // The old transform is used here, so it must still be alive when the slot lets go of it.
        if (slot.transform != nullptr)
            dispatch.SetSystemInterested(slot.transform->GetTransformAccessNoSync(), system, false);
        if (transform != nullptr)
            dispatch.SetSystemInterested(transform->GetTransformAccessNoSync(), system, true);
    }
    slot.transform = transform;
}

// Only frees the index for AddFlare. The slot stays in place, since removing it would shift the
// handles after it and part the rows from their slots.
void FlareManager::MarkFlareUnused(int handle)
{
    if (handle >= 0 && static_cast<size_t>(handle) < m_Slots.size())
        m_Slots[static_cast<size_t>(handle)].used = 0;
}

// Leads from a replaced transform to its light and by the light's handle to the slot, whose
// pointer would otherwise still name the old transform.
void FlareManager::OnTransformReplaced(const TransformAccess* transforms, size_t count)
{
    FlareManager* manager = GetFlareManager();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        if (transforms[i].hierarchy == nullptr || transforms[i].hierarchy->mainThreadOnlyTransformPointers == nullptr)
            continue;
        Transform* transform = transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        Light* light = gameObject != nullptr ? gameObject->QueryComponent<Light>() : nullptr;
        if (light == nullptr || light->GetFlareHandle() == -1 || static_cast<size_t>(light->GetFlareHandle()) >= manager->m_Slots.size())
            continue;
        manager->m_Slots[static_cast<size_t>(light->GetFlareHandle())].transform = transform;
    }
}

void FlareManager::AddCamera(Camera& camera)
{
    // A known camera keeps its entry but starts again, like a new one, with 0 for every slot.
    dynamic_array<float>& brightness = m_Brightness.try_emplace(&camera, kMemRenderer).first->second;
    brightness.clear();
    brightness.resize_initialized(m_Slots.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    // Rows are keyed by address, so a camera must be removed before it dies, or a later one at the
    // same address would find its row.
    m_Brightness.erase(&camera);
}

float FlareManager::GetBrightness(Camera& camera, int slot) const
{
    const auto found = m_Brightness.find(&camera);
    // -1 cannot be a real brightness, which lies in 0 to 1, so it marks a missing camera or slot.
    if (found == m_Brightness.end() || slot < 0 || static_cast<size_t>(slot) >= found->second.size())
        return -1.0f;
    return found->second[static_cast<size_t>(slot)];
}

void FlareManager::UpdateVisibility(Camera& camera, float deltaTime)
{
    const auto found = m_Brightness.find(&camera);
    if (found == m_Brightness.end())
        return;
    dynamic_array<float>& brightness = found->second;
    // Done before addresses of the values are taken, because resizing may move them.
    brightness.resize_initialized(m_Slots.size(), 0.0f);

    // Read once here, before the jobs, which then work from plain copies. A directional slot
    // stores the forward vector as its position, and RenderFlares uses the same field later.
    for (FlareSlot& slot : m_Slots)
        if (slot.used != 0 && slot.transform != nullptr)
            slot.position = slot.directional != 0 ? ForwardOf(*slot.transform) : slot.transform->GetPosition();

    IRaycast* raycast = GetRaycastInterface();
    IPhysics* physics = GetPhysicsInterface();
    IPhysics2D* physics2D = GetPhysics2DInterface();
    GameObject* cameraObject = camera.GetGameObjectPtr();
    const PhysicsSceneHandle scene = raycast != nullptr && cameraObject != nullptr ? raycast->GetGameObjectPhysicsScene(*cameraObject) : -1;
    const Vector3f cameraPosition = camera.GetPosition();

    dynamic_array<FlareVisibilityJob> jobs(kMemTempJobAlloc);
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        const FlareSlot& slot = m_Slots[i];
        if (slot.used == 0 || slot.transform == nullptr)
            continue;
        // Jobs are filled one after the other: 23 slots make jobs of 10, 10 and 3. emplace_back
        // may move the earlier jobs, so no reference to one is kept across turns.
        if (jobs.empty() || jobs.back().count == kSlotsPerVisibilityJob)
        {
            FlareVisibilityJob& job = jobs.emplace_back();
            job.count = 0;
            job.raycast = raycast;
            job.physics2D = physics2D;
            job.scene = scene;
            job.cameraObject = cameraObject;
        }
        FlareVisibilityJob& job = jobs.back();
        FlareVisibilityInput& input = job.inputs[job.count];
        input.directional = slot.directional != 0;
        input.viewport = camera.WorldToViewportPoint(input.directional ? cameraPosition + slot.position : slot.position, kStereoscopicEyeMono);
        input.farClip = camera.GetFar();
        input.cameraPosition = cameraPosition;
        input.sourcePosition = slot.position;
        input.ignoreLayers = slot.ignoreLayers;
        job.brightness[job.count] = &brightness[i];
        job.step[job.count] = slot.fadeSpeed * deltaTime;
        ++job.count;
    }
    if (jobs.empty())
        return;

    // The physics worlds answer the queries as they stand now: their
    // transforms are pushed once here, and not again by each query.
    bool physicsAutoSync = false, physics2DAutoSync = false;
    if (physics != nullptr)
    {
        physics->AutoSyncTransforms();
        physicsAutoSync = physics->GetAutoSyncTransforms();
        physics->SetAutoSyncTransforms(false);
    }
    if (physics2D != nullptr)
    {
        physics2D->AutoSyncTransforms();
        physics2DAutoSync = physics2D->GetAutoSyncTransforms();
        physics2D->SetAutoSyncTransforms(false);
    }
    JobFence fence;
    ScheduleJobForEach(fence, &RunFlareVisibilityJob, jobs.data(), static_cast<int>(jobs.size()), nullptr);
    // The jobs point into locals and into the brightness row, and must not query once the sync
    // setting is back, so the wait comes first.
    SyncFence(fence);
    if (physics != nullptr)
        physics->SetAutoSyncTransforms(physicsAutoSync);
    if (physics2D != nullptr)
        physics2D->SetAutoSyncTransforms(physics2DAutoSync);
}

void FlareManager::RenderFlares(const Matrix4x4f& view)
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr || !HasGfxDevice())
        return;
    const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(kBuiltinShaderLensFlare);
    if (setting.mode == BuiltinShaderSettings::kModeDisabled || CheckCustomRenderPathShader(setting.shader, s_FlareMaterial, 1) == nullptr)
        return;
    s_FlareMaterialID = s_FlareMaterial->GetInstanceID();
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const RenderSettings* settings = GetRenderSettings();
    const float fogDensity = settings != nullptr && settings->GetUseFog() ? settings->GetFogDensity() : 0.0f;
    const float nearClip = camera->GetNear();

    const TimeManager* time = GetTimeManager();
    // Without a playing world or a time manager the step is one second long: at the default fade
    // speed of 3 a flare then reaches 1 or 0 at once.
    const float deltaTime = IsWorldPlaying() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    UpdateVisibility(*camera, deltaTime);
    // Only a camera whose flare layer gave it an entry draws flares.
    const auto entry = m_Brightness.find(camera);
    if (entry == m_Brightness.end())
        return;
    const dynamic_array<float>& brightness = entry->second;

    struct Drawn
    {
        size_t slot;
        Flare* flare;
        Texture* texture;
    };
    dynamic_array<Drawn> drawn(kMemTempAlloc);
    int32_t elementCount = 0;
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        if (m_Slots[i].used == 0 || i >= brightness.size() || !(brightness[i] > 0.0f))
            continue;
        Object* object = InstanceIDToObjectIfLoaded(m_Slots[i].flare);
        Flare* flare = object != nullptr && object->IsDerivedFrom<Flare>() ? static_cast<Flare*>(object) : nullptr;
        Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        if (texture == nullptr || flare->GetElements().empty())
            continue;
        drawn.push_back({i, flare, texture});
        elementCount += static_cast<int32_t>(flare->GetElements().size());
    }
    if (drawn.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    const bool stereo = camera->GetStereoEnabled();
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    Matrix4x4f inverseView;
    Matrix4x4f::InvertAffine(view, inverseView);
    const int32_t count = static_cast<int32_t>(drawn.size());
    FlareJobBlock* block = AllocateFlareJobBlock(count, elementCount);
    FlareElement* elements = ElementsOfBlock(block);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    int32_t firstVertex = 0, firstIndex = 0;
    for (int32_t n = 0; n < count; ++n)
    {
        const Drawn& d = drawn[static_cast<size_t>(n)];
        const FlareSlot& slot = m_Slots[d.slot];
        const dynamic_array<FlareElement>& source = d.flare->GetElements();
        const int32_t k = static_cast<int32_t>(source.size());
        // The jobs read this copy in the block, so they do not depend on the asset staying
        // unchanged.
        std::copy(source.begin(), source.end(), elements);
        const Vector2f texel = d.texture->GetTexelSize();
        FlareGeometryInput& input = block->inputs[n];
        input.view = view;
        input.inverseView = inverseView;
        input.brightness = slot.brightness * brightness[d.slot];
        input.color = slot.color;
        input.textureLayout = d.flare->GetTextureLayout();
        input.fogDensity = fogDensity;
        input.twiceNearClip = 2.0f * nearClip;
        input.directional = slot.directional != 0;
        input.useFog = d.flare->GetUseFog();
        input.linearColorSpace = linear;
        input.stereo = stereo;
        input.position = slot.position;
        input.halfTexel = Vector2f(std::fabs(texel.x) * 0.5f, std::fabs(texel.y) * 0.5f);
        input.elements = elements;
        input.elementCount = k;
        elements += k;
        // Both pointers start null; RunFlareGeometryJob writes only where they have been filled
        // in. The final 2 is the size of an index in bytes.
        block->entries[n] = DynamicVBOGeometryJobEntry{nullptr, nullptr, 4 * k, 6 * k, kFlareVertexStride, 2};
        DrawBuffersRange range{};
        range.topology = kPrimitiveTriangles;
        // After a first flare of three elements the next one starts at vertex 12 and index 18,
        // which is byte 36.
        range.firstIndexByte = firstIndex * 2;
        range.indexCount = 6 * k;
        range.baseVertex = firstVertex;
        range.vertexCount = 4 * k;
        range.instanceCount = 1;
        ranges.push_back(range);
        firstVertex += 4 * k;
        firstIndex += 6 * k;
    }

    GeometryBufferReference vertexChunk =
        AcquireThreadGeometryBuffer(device, kGeometryBufferVertex, static_cast<uint64_t>(firstVertex), kFlareVertexStride);
    GeometryBufferReference indexChunk = AcquireThreadGeometryBuffer(device, kGeometryBufferIndex, static_cast<uint64_t>(firstIndex), 2);
    if (vertexChunk.buffer == nullptr || indexChunk.buffer == nullptr)
    {
        // Not scheduled yet, so FreeFlareJobs will not run and the block is released here.
        VELTO_FREE(kMemTempJobAlloc, block);
        return;
    }
    const int fence = AcquireGeometryJobFence(GetGeometryJobTable());
    if (!device.ScheduleDynamicVBOGeometryJobs(fence, &RunFlareGeometryJob, &FreeFlareJobs, nullptr, block->entries, count, &vertexChunk,
                                               &indexChunk))
    {
        VELTO_FREE(kMemTempJobAlloc, block);
        return;
    }

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    MeshVertexFormat* format = s_FlareVertexFormat != nullptr ? s_FlareVertexFormat->GetFormat() : nullptr;
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(device, kFlareVertexChannels) : nullptr;
    int32_t start = 0;
    bool drewAny = false;
    while (start < count)
    {
        Texture* texture = drawn[static_cast<size_t>(start)].texture;
        // Only neighbours with the same texture share a draw, so the order is kept: textures A, A,
        // B, A make three batches.
        int32_t end = start + 1;
        while (end < count && drawn[static_cast<size_t>(end)].texture == texture)
            ++end;
        s_FlareMaterial->SetTexture(s_FlareTextureName, texture);
        if (s_FlareMaterial->SetPass(0, GetSharedShaderPassContext()) != 0xFFFFFFFFu)
        {
            device.DrawBuffersFromGeometryJob(vertexChunk, kFlareVertexStride, indexChunk, 2, fence, ranges.data() + start,
                                              static_cast<uint64_t>(end - start), MakeGeometryJobDrawInfo(declaration, false));
            drewAny = true;
        }
        start = end;
    }
    if (!drewAny)
    {
        // No draw has used the fence, so the geometry jobs are waited for here instead.
        int waited = fence;
        device.WaitGeometryJob(waited);
    }
    if (!stereo)
        device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void CreateFlareManager()
{
    // A second call keeps the existing manager. Placement in labelled memory is why
    // DestroyFlareManager calls the destructor itself before freeing.
    if (s_FlareManager == nullptr)
        s_FlareManager = new (VELTO_MALLOC(kMemRenderer, sizeof(FlareManager))) FlareManager();
}

void DestroyFlareManager()
{
    if (s_FlareManager == nullptr)
        return;
    s_FlareManager->~FlareManager();
    VELTO_FREE(kMemRenderer, s_FlareManager);
    s_FlareManager = nullptr;
    // The material may have been deleted with other objects already; the id finds it only if it is
    // still loaded, and the stored pointer is not followed here.
    if (Object* alive = s_FlareMaterial != nullptr ? InstanceIDToObjectIfLoaded(s_FlareMaterialID) : nullptr)
        Object::DeleteInstance(alive);
    s_FlareMaterial = nullptr;
    s_FlareMaterialID = kInstanceIDNone;
}

FlareManager* GetFlareManager()
{
    return s_FlareManager;
}
