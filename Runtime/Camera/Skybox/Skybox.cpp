/*
 * Draws the sky around a camera, as a cube with one shader pass per face or as a finely divided
 * sphere. RenderSkybox is the full path: it centres the geometry on the camera, sets a projection
 * without a far plane except in multi-pass stereo, writes the sun's values and picks the shape by
 * the shader's pass count. The vertex buffers are made on first draw and shared through file
 * statics until ReleaseSkyboxBuffers, registered for graphics shutdown, forgets them. The cube's
 * vertex format is declared at start-up, while the sphere's is looked up on first use.
 */
#include "Runtime/Camera/Skybox/Skybox.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightShaderSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBuiltins.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitCleanup.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Skybox, Skybox::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Skybox)

Material* Skybox::GetMaterial() const
{
    return m_Material.Get();
}

namespace
{
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr int kTriangleTopology = 0;
// Stereo matrix kinds of the device: projection and view.
constexpr int kStereoProjection = 0;
constexpr int kStereoView = 1;
// Pass kinds the sphere draws: normal, use and the kind 4 passes.
constexpr int32_t kSpherePassKinds[] = {0, 1, 4};
// The multi-pass stereo scale keeps the cube's corners (at sqrt(3) of its
// half size) just inside the far plane.
constexpr float kStereoFarScale = 0.99f * 0.57735026f;
// Reaches beyond the far plane, which works because this scale goes with the projection of
// MakeInfiniteSkyboxProjection.
constexpr float kFarScale = 10.0f;
constexpr float kNearScale = 0.01f;

// Kept when ReleaseSkyboxBuffers runs, unlike the sphere's format, because no draw would declare
// it again.
const StaticVertexFormatHandle* s_CubeVertexFormat = nullptr;
MeshVertexFormat* s_SphereVertexFormat = nullptr;
GfxBuffer* s_CubeBuffer = nullptr;
GfxBuffer* s_SphereBuffer = nullptr;
uint32_t s_SphereVertexCount = 0;
bool s_SunSuppressed = false;

struct CubeFaceCorners
{
    Vector3f corners[4];
};

// Corners c0-c3 of each face; c0 has texture coordinate (0, 1), c1 (1, 1),
// c2 (1, 0), c3 (0, 0); the triangles are (c0, c1, c2) and (c0, c2, c3).
constexpr float kCubeCorners[kSkyboxFaceCount][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
constexpr float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
constexpr int kFaceTriangleCorners[kSkyboxVerticesPerFace] = {0, 1, 2, 0, 2, 3};

// Expands the corners to a plain triangle list in which face f fills vertices 6f to 6f + 5, the
// range DrawSkyboxCubeFace draws. Face 2 with i = 4 takes corner 2, (1, -1, -1) with texture
// coordinate (1, 0), into slot 16.
struct CubeTable
{
    SkyboxCubeVertex vertices[kSkyboxCubeVertexCount];
    CubeTable()
    {
        for (int face = 0; face < kSkyboxFaceCount; ++face)
            for (int i = 0; i < kSkyboxVerticesPerFace; ++i)
            {
                const int corner = kFaceTriangleCorners[i];
                const float* p = kCubeCorners[face][corner];
                vertices[face * kSkyboxVerticesPerFace + i] = {p[0], p[1], p[2], kOpaqueWhite, kCornerUV[corner][0], kCornerUV[corner][1]};
            }
    }
};
const CubeTable s_CubeTable;

void DeclareSkyboxCubeFormat(void*)
{
    if (s_CubeVertexFormat == nullptr)
        s_CubeVertexFormat = DeclareStaticVertexFormat(kSkyboxVertexChannels);
    GetGlobalCallbacks().graphicsShutdown.Register(&ReleaseSkyboxBuffers);
}

// Declared by the start-up's initialise pass, before graphics start resolves
// the static vertex formats.
REGISTER_INIT_CLEANUP(DeclareSkyboxCubeFormat, nullptr, 0);

// The midpoint is pushed out to the unit sphere: (1, 0, 0) and (0, 1, 0) give about (0.71, 0.71,
// 0). Opposite inputs would sum to zero and have no direction; the sphere's edges start at 90
// degrees and get shorter.
Vector3f Midpoint(const Vector3f& a, const Vector3f& b)
{
    return Normalize(a + b);
}

void AppendTriangle(dynamic_array<Vector3f>& out, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Makes four triangles of each one, three at the corners and one in the middle, with the winding
// kept. in and out must be different arrays, since out is cleared before in is read.
void Subdivide(const dynamic_array<Vector3f>& in, dynamic_array<Vector3f>& out)
{
    out.clear();
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[i + 1];
        const Vector3f& c = in[i + 2];
        const Vector3f ab = Midpoint(a, b);
        const Vector3f bc = Midpoint(b, c);
        const Vector3f ac = Midpoint(a, c);
        AppendTriangle(out, a, ab, ac);
        AppendTriangle(out, ab, b, bc);
        AppendTriangle(out, bc, ac, ab);
        AppendTriangle(out, c, ac, bc);
    }
}

// Triangles reaching above the threshold in |y| stay; the others are split at
// their most horizontal edge: the opposite vertex keeps a triangle of its own
// and the rest, a quad, is cut along its shorter diagonal.
void RefineHorizon(const dynamic_array<Vector3f>& in, dynamic_array<Vector3f>& out, float threshold)
{
    out.clear();
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const Vector3f v[3] = {in[i], in[i + 1], in[i + 2]};
        const float highest = std::max(std::max(std::fabs(v[0].y), std::fabs(v[1].y)), std::fabs(v[2].y));
        if (highest > threshold)
        {
            AppendTriangle(out, v[0], v[1], v[2]);
            continue;
        }
        // Edge k runs from vertex k+1 to vertex k+2, opposite vertex k.
        int apex = 0;
        // The smallest height difference marks the edge. With y of 0, 0.3 and 0.05 the differences
        // are 0.25, 0.05 and 0.3, so apex becomes 1, the vertex at 0.3. On a tie the lower index
        // stays.
        float flattest = std::fabs(v[1].y - v[2].y);
        for (int k = 1; k < 3; ++k)
        {
            const float difference = std::fabs(v[(k + 1) % 3].y - v[(k + 2) % 3].y);
            if (difference < flattest)
            {
                flattest = difference;
                apex = k;
            }
        }
        // In winding order: apex a, then b and c along the flat edge.
        const Vector3f& a = v[apex];
        const Vector3f& b = v[(apex + 1) % 3];
        const Vector3f& c = v[(apex + 2) % 3];
        const Vector3f ab = Midpoint(a, b);
        const Vector3f ac = Midpoint(a, c);
        AppendTriangle(out, a, ab, ac);
        // The quad ab, b, c, ac.
        if (SqrMagnitude(ab - c) <= SqrMagnitude(b - ac))
        {
            // Either cut gives two triangles, so a split triangle becomes three, wound like the
            // original.
            AppendTriangle(out, ab, b, c);
            AppendTriangle(out, ab, c, ac);
        }
        else
        {
            AppendTriangle(out, ab, b, ac);
            AppendTriangle(out, b, c, ac);
        }
    }
}

GfxBuffer* CreateVertexBuffer(GfxDevice& device, const void* data, uint64_t size, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = kGfxBufferTargetVertex;
    desc.stride = stride;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    // Without a buffer nothing is uploaded and null goes back; the callers' statics then stay
    // null, so the next draw tries again.
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, data, 0);
    return buffer;
}

void DrawSkyboxBuffer(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, MeshVertexFormat* format, uint32_t channelMask,
                      int32_t firstVertex, int32_t vertexCount)
{
    if (buffer == nullptr)
        return;
    VertexStreamSource stream{buffer, stride};
    DrawBuffersRange range{};
    range.topology = kTriangleTopology;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    range.instanceCount = 1;
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(device, channelMask) : nullptr;
    device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, declaration);
}

Prismal::SubShader* GetActiveSubShader(Material& material, int32_t& outIndex)
{
    Shader* shader = material.GetShader();
    Prismal::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return nullptr;
    outIndex = parsed->GetActiveSubShaderIndex();
    if (outIndex < 0 || outIndex >= parsed->GetSubShaderCount())
        return nullptr;
    return &parsed->GetSubShader(outIndex);
}

bool IsSpherePassKind(int32_t kind)
{
    for (int32_t eligible : kSpherePassKinds)
        if (kind == eligible)
            return true;
    return false;
}

// An orthographic camera starts from identity. The edits of MakeInfiniteSkyboxProjection then make
// w = 1 - z, which still gives a perspective view of the sky. The eye matrices set here replace
// the device's, so the caller has to save them first and restore them later.
void SetSkyboxProjection(GfxDevice& device, Camera& camera, float nearPlane, float epsilon)
{
    const Matrix4x4f projection = camera.GetOrthographic() ? Matrix4x4f::identity : camera.GetSkyboxProjectionMatrix(nearPlane);
    device.SetProjectionMatrix(MakeInfiniteSkyboxProjection(projection, nearPlane, epsilon));
    if (device.GetSinglePassStereo() == 0)
        return;
    for (int eye = 0; eye < 2; ++eye)
    {
        const Matrix4x4f eyeProjection =
            camera.GetOrthographic() ? Matrix4x4f::identity : camera.GetStereoSkyboxProjectionMatrix(eye, nearPlane);
        device.SetStereoMatrix(eye, kStereoProjection, MakeInfiniteSkyboxProjection(eyeProjection, nearPlane, epsilon));
        device.SetStereoMatrix(eye, kStereoView, camera.GetStereoViewMatrix(eye));
    }
}
} // namespace

const SkyboxCubeVertex* GetSkyboxCubeVertices()
{
    return s_CubeTable.vertices;
}

void BuildSkyboxSphere(dynamic_array<Vector3f>& outVertices)
{
    const Vector3f x(1, 0, 0);
    const Vector3f y(0, 1, 0);
    const Vector3f z(0, 0, 1);
    dynamic_array<Vector3f> current(kMemTempAlloc);
    dynamic_array<Vector3f> next(kMemTempAlloc);
    const Vector3f octahedron[8][3] = {
        {y, -z, x}, {y, x, z}, {y, z, -x}, {y, -x, -z}, {-y, x, -z}, {-y, z, x}, {-y, -x, z}, {-y, -z, -x},
    };
    for (const auto& face : octahedron)
        AppendTriangle(current, face[0], face[1], face[2]);
    // Three rounds turn 8 triangles into 8 * 4 * 4 * 4 = 512, or 1536 vertices. The result is
    // copied back each time because Subdivide cannot work in place.
    for (int round = 0; round < 3; ++round)
    {
        Subdivide(current, next);
        current.assign(next.begin(), next.end());
    }
    // The second pass refines the first one's output, so one triangle near the horizon can end up
    // as nine. After two passes the result is in current again.
    RefineHorizon(current, next, 0.5f);
    RefineHorizon(next, current, 0.25f);
    outVertices.assign(current.begin(), current.end());
}

// Keeps the x and y rows, so the field of view stays, and replaces depth. For a perspective input,
// a point at distance d gets depth (1 - epsilon) - (2 - epsilon) * nearPlane / d: -1 at the near
// plane, rising towards 1 - epsilon at infinity. Depth thus stays just short of 1, and no distance
// is cut off at the far end.
Matrix4x4f MakeInfiniteSkyboxProjection(const Matrix4x4f& projection, float nearPlane, float epsilon)
{
    Matrix4x4f result = projection;
    result.Get(2, 2) = epsilon - 1.0f;
    result.Get(2, 3) = nearPlane * (epsilon - 2.0f);
    result.Get(3, 2) = -1.0f;
    return result;
}

void RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrices savedMatrices(device);

    const Vector3f position = camera.GetPosition();
    const bool multiPassStereo = camera.GetStereoEnabled() && GetVRDeviceInterface() != nullptr && device.GetSinglePassStereo() == 0;
    // With far = 1000, multi-pass stereo gives a half size of about 572 with corners at 990,
    // inside the far plane; otherwise it is 10000.
    const float scale = camera.GetFar() * (multiPassStereo ? kStereoFarScale : kFarScale);
    Matrix4x4f world;
    // Centred on the camera and unrotated, so the sky turns with the view but does not shift as
    // the camera moves.
    world.SetTRS(position, Quaternionf::identity(), Vector3f(scale, scale, scale));
    device.SetWorldMatrix(world);
    const bool singlePassStereo = !multiPassStereo && device.GetSinglePassStereo() != 0;
    // Saved before SetSkyboxProjection overwrites both eyes' matrices; the same condition guards
    // the restore at the end.
    if (singlePassStereo)
        device.SaveStereoMatrices();
    // In multi-pass stereo the projection already on the device stays in use, with its far plane.
    // Otherwise the near plane moves in to a hundredth: 0.3 becomes 0.003.
    if (!multiPassStereo)
        SetSkyboxProjection(device, camera, camera.GetNear() * kNearScale, 1e-6f * GetGraphicsCaps().skyboxEpsilonScale);

    SetSkyboxLight(camera, device);
    int32_t subShaderIndex = 0;
    // Exactly as many passes as faces selects the cube. Any other count goes to the sphere, and so
    // does a missing subshader, for which DrawSkyboxSphere returns without drawing.
    const Prismal::SubShader* subShader = GetActiveSubShader(*material, subShaderIndex);
    if (subShader != nullptr && subShader->GetPassCount() == kSkyboxFaceCount)
        for (int face = 0; face < kSkyboxFaceCount; ++face)
            DrawSkyboxCubeFace(*material, face);
    else
        DrawSkyboxSphere(*material);
    if (singlePassStereo)
        device.RestoreStereoMatrices();
}

void SetSkyboxLight(Camera& camera, GfxDevice& device)
{
    (void)camera;
    RenderSettings* settings = GetRenderSettings();
    // The render settings belong to the active scene; any scene's sun lights
    // its sky.
    Light* sun = settings != nullptr ? static_cast<Light*>(settings->GetSun(-1)) : nullptr;
    BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    // Suppressing the sun blackens its colour only; the direction below still follows it.
    if (sun != nullptr && !s_SunSuppressed)
    {
        const ColorRGBAf& finalColor = sun->GetRenderData().finalColor;
        color = Vector4f(finalColor.r, finalColor.g, finalColor.b, finalColor.a);
    }
    // Points towards the light, against its local +z: a sun shining straight down gives (0, 1, 0).
    // Without a sun or its transform it stays (0, 0, -1). The w of 0 written below marks a
    // direction, not a position.
    Vector3f direction(0.0f, 0.0f, -1.0f);
    if (sun != nullptr)
        if (Transform* transform = sun->GetTransformPtr())
            direction = RotateVectorByQuat(transform->GetRotation(), direction);
    builtins.vectors[RenderLoopBuiltins::kVectorLightColor0] = color;
    builtins.vectors[LightBuiltins::kVectorWorldSpaceLightPos0] = Vector4f(direction.x, direction.y, direction.z, 0.0f);
    builtins.isDirty = true;
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
        SetupVertexLitLights(0, nullptr, builtins, context->keywords);
    if (settings != nullptr)
        settings->SetupAmbientShaderGlobals();
}

void DrawSkyboxCubeFace(Material& material, int face)
{
    if (face < 0 || face >= kSkyboxFaceCount || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (s_CubeBuffer == nullptr)
        s_CubeBuffer = CreateVertexBuffer(device, s_CubeTable.vertices, sizeof(s_CubeTable.vertices), sizeof(SkyboxCubeVertex));
    int32_t subShaderIndex = 0;
    Prismal::SubShader* subShader = GetActiveSubShader(material, subShaderIndex);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    // The pass count is checked here too, since a direct caller may pass a material whose shader
    // has fewer passes than faces.
    if (subShader == nullptr || face >= subShader->GetPassCount() || context == nullptr)
        return;
    const uint32_t channelMask = material.SetPass(face, *context, subShaderIndex);
    if (channelMask == 0xFFFFFFFFu)
        return;
    MeshVertexFormat* format = s_CubeVertexFormat != nullptr ? s_CubeVertexFormat->GetFormat() : nullptr;
    DrawSkyboxBuffer(device, s_CubeBuffer, sizeof(SkyboxCubeVertex), format, channelMask, face * kSkyboxVerticesPerFace,
                     kSkyboxVerticesPerFace);
}

void DrawSkyboxSphere(Material& material)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (s_SphereBuffer == nullptr)
    {
        dynamic_array<Vector3f> directions(kMemTempAlloc);
        BuildSkyboxSphere(directions);
        dynamic_array<SkyboxSphereVertex> vertices(kMemTempAlloc);
        vertices.reserve(directions.size());
        // On a unit sphere the position is also the direction, so it serves as the three-component
        // texture coordinate.
        for (const Vector3f& d : directions)
            vertices.push_back({d.x, d.y, d.z, kOpaqueWhite, d.x, d.y, d.z});
        s_SphereBuffer =
            CreateVertexBuffer(device, vertices.data(), vertices.size() * sizeof(SkyboxSphereVertex), sizeof(SkyboxSphereVertex));
        s_SphereVertexCount = s_SphereBuffer != nullptr ? static_cast<uint32_t>(vertices.size()) : 0;
    }
    if (s_SphereVertexFormat == nullptr)
    {
        VertexChannelsInfo channels = {};
        BuildVertexChannelsDefault(channels, kSkyboxVertexChannels, 0);
        // The channel mask is the cube's, whose texture coordinate has two components; the
        // sphere's vertices carry three, and the format must match them.
        channels.channels[kVertexChannelTexCoord0].dimension = 3;
        s_SphereVertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
    }
    int32_t subShaderIndex = 0;
    Prismal::SubShader* subShader = GetActiveSubShader(material, subShaderIndex);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (subShader == nullptr || context == nullptr)
        return;
    Shader* shader = material.GetShader();
    // Each eligible pass draws the whole sphere, in shader order. A pass that cannot be set is
    // skipped and the later ones still draw.
    for (int32_t pass = 0; pass < subShader->GetPassCount(); ++pass)
    {
        Prismal::Pass& entry = subShader->GetPass(pass);
        if (!IsSpherePassKind(entry.GetKind()))
            continue;
        const uint32_t channelMask = material.SetPassDirect(entry, *context, shader, pass);
        if (channelMask == 0xFFFFFFFFu)
            continue;
        DrawSkyboxBuffer(device, s_SphereBuffer, sizeof(SkyboxSphereVertex), s_SphereVertexFormat, channelMask, 0,
                         static_cast<int32_t>(s_SphereVertexCount));
    }
}

void ReleaseSkyboxBuffers()
{
    // Cleared so that the next sphere draw looks the format up again.
    s_SphereVertexFormat = nullptr;
    // Without a device the buffers went with it; either way they are
    // forgotten, so that the next device's first sky makes its own.
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (s_CubeBuffer != nullptr)
            device.DeleteBuffer(s_CubeBuffer);
        if (s_SphereBuffer != nullptr)
            device.DeleteBuffer(s_SphereBuffer);
    }
    s_CubeBuffer = nullptr;
    s_SphereBuffer = nullptr;
    s_SphereVertexCount = 0;
}

// One flag for all cameras, which stays in force for later skies until it is changed back.
void SetSkyboxSunSuppressed(bool suppressed)
{
    s_SunSuppressed = suppressed;
}

bool IsSkyboxSunSuppressed()
{
    return s_SunSuppressed;
}
