/*
 * Draws a GI texture as a framed view near the viewport's origin, over what the camera has drawn,
 * with a renderer's UV layout on top and a box around the renderer in the scene.
 * DrawGIDebugTexture saves the viewport and matrices, switches to a 0 to 1 orthographic space,
 * draws frame, texture and overlay in that order and restores what it saved. The overlay depends
 * on the viewport the texture's quad leaves behind. Materials, property names and builtin indices
 * sit in function statics filled on first use, and a step whose material or pass is missing is
 * skipped.
 */
#include "Runtime/GI/GIDebugView.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Mesh/MeshDrawHelpers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int kImmediateQuads = 2;
constexpr int kImmediateLines = 3;
constexpr uint32_t kClearDepthOnly = 2;
constexpr int kCullOff = 0;
const ColorRGBAf kOutlineColour(0.2f, 0.435294f, 0.956863f, 0.372549f);
const ColorRGBAf kSelectionColour(0.980392f, 0.980392f, 0.0f, 0.372549f);
const ColorRGBAf kFrameWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kFrameOrange(0.94902f, 0.721569f, 0.266667f, 1.0f);

// Kept in a static made on first use, which start-up gives the ids of names
// first reached before it.
struct DebugViewPropertyNames
{
    FastPropertyName color{"_Color"};
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName staticUV1{"_StaticUV1"};
    FastPropertyName decodeHDR{"_Decode_HDR"};
    FastPropertyName convertToLinearSpace{"_ConvertToLinearSpace"};
    FastPropertyName exposure{"_Exposure"};
};

const DebugViewPropertyNames& Names()
{
    static const DebugViewPropertyNames s_Names;
    return s_Names;
}

// A debug material made once from its shader and kept; null without the
// shader.
Material* GetDebugMaterial(PPtr<Material>& kept, const char* shaderName)
{
    // The reference is asked on each call, so a material that is no longer loaded is made again
    // rather than used.
    if (Material* material = kept.GetIfLoaded())
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    // Nothing is remembered about the failure, so the next call looks for the shader again.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHideFlagsHiddenObject);
    kept = material;
    return material;
}

// One material serves both the frame and the bounds box, so each of them sets the colour before
// its pass.
Material* GetColorMaterial()
{
    static PPtr<Material> s_Material;
    return GetDebugMaterial(s_Material, "Unlit/Color");
}

Material* GetTextureMaterial()
{
    static PPtr<Material> s_Material;
    return GetDebugMaterial(s_Material, "Hidden/GIDebug/TextureUV");
}

Material* GetOverlayMaterial()
{
    static PPtr<Material> s_Material;
    return GetDebugMaterial(s_Material, "Hidden/GIDebug/UV1sAsPositions");
}

void SetBuiltinLightmapST(GfxDevice& device, const Vector4f& value)
{
    // -2 means not looked up yet, -1 that there is no such builtin, and anything from 0 up is its
    // index. The search by name thus runs once per builtin.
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
    // The values were written straight into the array, so the change has to be flagged by hand.
    builtins.isDirty = true;
}

// Sets the viewport to the rectangle and draws one quad over it with the
// material's first pass; false when the pass could not be set.
bool DrawOverRectangle(Material& material, const RectInt& rectangle)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return false;
    // The pass comes first because ImmediateBegin needs the vertex channels it returns. All bits
    // set stands for a pass that could not be set.
    const uint32_t channels = material.SetPass(0, *context);
    if (channels == 0xFFFFFFFFu)
        return false;
    GfxDevice& device = GetGfxDevice();
    // Left in place on return: DrawUVOverlay draws into this same rectangle.
    device.SetViewport(rectangle);
    device.ImmediateBegin(kImmediateQuads, channels);
    // The corners are both positions and texture coordinates. Under the caller's 0 to 1 projection
    // they reach exactly to the viewport's edges.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        // Goes before ImmediateVertex, which emits the vertex with the coordinates current at that
        // moment.
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
    return true;
}

// The renderer's place in the shown texture: its realtime place in its
// system for the realtime kinds, its lightmap place for the baked ones.
Vector4f GetOverlayScaleOffset(MeshRenderer& renderer, int32_t kind)
{
    // Scale 1 and offset 0, which leaves the UVs as they are. It is the answer for a renderer in a
    // static batch, without settings, or without both a record and a system in the mapping.
    const Vector4f whole(1.0f, 1.0f, 0.0f, 0.0f);
    if (IsGIDebugKindStatic(kind))
        return renderer.GetRendererData().staticBatchInfo.subMeshCount == 0 ? renderer.GetRendererData().lightmapST : whole;
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return whole;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenRendererInformation* record = mapping.FindRenderer(renderer.GetInstanceID());
    return record != nullptr && mapping.FindRendererSystem(renderer.GetInstanceID()) != nullptr ? record->dynamicLightmapSTInSystem : whole;
}

// The UV set the overlay pass reads (the lightmap set for the baked kinds,
// the realtime set for the others), else the last set below it the mesh
// has, as the device feeds a missing set.
int32_t GetOverlayUVSet(const Mesh& mesh, int32_t kind)
{
    const VertexData& vertices = mesh.GetVertexData();
    // Kind 3 starts at set 2, so a mesh with only sets 0 and 1 gives 1. Set 0 is returned without
    // asking whether the mesh has it.
    for (int32_t set = IsGIDebugKindStatic(kind) ? 1 : 2; set > 0; --set)
        if (vertices.HasChannel(kVertexChannelTexCoord0 + set))
            return set;
    return 0;
}

// The overlay as its triangles' edges, for a device without a line fill
// mode (OpenGL ES has none), where filled triangles would hide the texture:
// each edge a line through both of its ends' UVs.
void DrawUVOverlayEdges(Material& overlay, ShaderPassContext& context, const Mesh& mesh, int32_t kind)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    // An empty mesh must leave here, since uvs[0] is taken below.
    if (vertexCount == 0)
        return;
    dynamic_array<Vector2f> uvs(vertexCount, kMemTempAlloc);
    // Two floats per vertex, written straight over the array of Vector2f.
    mesh.ExtractUvArray(GetOverlayUVSet(mesh, kind), 2, &uvs[0].x);
    GfxDevice& device = GetGfxDevice();
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    // A mesh that reports no sub-mesh is still tried as subset 0.
    const uint32_t subsets = std::max<uint32_t>(mesh.GetSubMeshCount(), 1);
    for (uint32_t subset = 0; subset < subsets; ++subset)
    {
        triangles.clear();
        mesh.GetTriangles(triangles, subset, true);
        const uint32_t channels = overlay.SetPass(0, context);
        if (channels == 0xFFFFFFFFu)
            return;
        device.ImmediateBegin(kImmediateLines, channels);
        // Takes whole triangles only: with 7 indices t is 0 and 3, and the last index is dropped.
        // The edges run 0-1, 1-2 and 2-0, six vertices per triangle, so an edge shared by two
        // triangles is drawn twice.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            for (int edge = 0; edge < 3; ++edge)
                for (const int32_t index : {triangles[t + edge], triangles[t + (edge + 1) % 3]})
                {
                    // An index outside the mesh becomes UV 0, 0 instead of being skipped, because
                    // a missing vertex would shift the pairing of all lines after it.
                    const Vector2f uv = index >= 0 && static_cast<uint32_t>(index) < vertexCount ? uvs[index] : Vector2f(0.0f, 0.0f);
                    // Feeds all texture coordinate sets, so the pass finds the chosen UV in
                    // whichever set it reads.
                    device.ImmediateTexCoordAll(uv.x, uv.y, 0.0f);
                    device.ImmediateVertex(uv.x, uv.y, 0.0f);
                }
        device.ImmediateEnd();
    }
}

// Draws the mesh with its UVs as positions, in the viewport and projection of the texture just
// drawn, so that UV 0 to 1 spans the shown texture.
void DrawUVOverlay(MeshRenderer& renderer, int32_t kind)
{
    Material* overlay = GetOverlayMaterial();
    Mesh* mesh = renderer.GetCachedMesh();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (overlay == nullptr || mesh == nullptr || context == nullptr)
        return;
    overlay->SetColor(Names().color, kSelectionColour);
    overlay->SetFloat(Names().staticUV1, IsGIDebugKindStatic(kind) ? 1.0f : 0.0f);
    GfxDevice& device = GetGfxDevice();
    // Replaces the identity that the texture's own quad was drawn with. It has to be set before
    // the passes below.
    SetBuiltinLightmapST(device, GetOverlayScaleOffset(renderer, kind));
    const GfxDeviceRenderer api = device.GetRenderer();
    if ((api == kGfxRendererOpenGLES20 || api == kGfxRendererOpenGLES3x || api == kGfxRendererOpenGLCore) &&
        !GetGraphicsCaps().gles.hasPolygonMode)
    {
        DrawUVOverlayEdges(*overlay, *context, *mesh, kind);
        return;
    }
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(true);
    const int32_t subsets = std::max<int32_t>(static_cast<int32_t>(mesh->GetSubMeshCount()), 1);
    for (int32_t subset = 0; subset < subsets; ++subset)
    {
        const uint32_t channels = overlay->SetPass(0, *context);
        // Leaves the loop rather than the function, so that the wireframe state is still put back.
        if (channels == 0xFFFFFFFFu)
            break;
        DrawMeshSubsetWithChannels(channels, *mesh, subset, renderer.GetCachedAdditionalVertexStreams());
    }
    device.SetWireframe(wireframe);
}
} // namespace

// True for 5, 6 and 8 to 14; 7 lies in the gap and counts as realtime. The UV set, the scale and
// offset and the shaders' _StaticUV1 all follow this answer, so they have to agree on it.
bool IsGIDebugKindStatic(int32_t kind)
{
    return kind == 5 || kind == 6 || (kind >= 8 && kind <= 14);
}

// Kinds other than 2, 3 and 5 keep the struct's defaults, as does kind 5 when there are no
// lightmap settings.
GIDebugTextureDecode GetGIDebugTextureDecode(int32_t kind)
{
    GIDebugTextureDecode decode;
    if (kind == 5)
    {
        if (const LightmapSettings* settings = GetLightmapSettings())
            decode.decodeHDR = settings->GetLightmapDecodeValues();
    }
    else if (kind == 2 || kind == 3)
    {
        // Without RGB9e5 sampling the irradiance is RGBM-encoded.
        if (kind == 3 && GetGraphicsCaps().formatCaps[kFormatRGB9E5_UFloat] == 0)
            decode.decodeHDR.x = 5.0f;
        decode.convertToLinearSpace = GetActiveColorSpace() == kGammaColorSpace ? 1.0f : 0.0f;
    }
    return decode;
}

void FitGIDebugTexture(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight, float scale,
                       int32_t& width, int32_t& height)
{
    width = textureWidth;
    height = textureHeight;
    // Written as a negation so that a NaN scale lands here too. The texture then keeps its own
    // pixel size, and an empty one is not divided by below.
    if (!(scale > 0.0f) || textureWidth <= 0 || textureHeight <= 0)
        return;
    const float maxWidth = (static_cast<float>(screenWidth) - 10.0f + 0.5f) * scale;
    const float maxHeight = (static_cast<float>(screenHeight) - 10.0f + 0.5f) * scale;
    // The smaller ratio keeps the proportions within both limits, and small textures are enlarged.
    // On a 1920 x 1080 screen at scale 0.5 the limits are 955.25 and 535.25, so a 512 x 512
    // texture gets a ratio of about 1.045 and is shown at 535 x 535.
    const float fit = std::min(maxWidth / static_cast<float>(textureWidth), maxHeight / static_cast<float>(textureHeight));
    width = static_cast<int32_t>(static_cast<float>(textureWidth) * fit);
    height = static_cast<int32_t>(static_cast<float>(textureHeight) * fit);
}

void DrawGIDebugTexture(Texture* texture, int32_t kind, Object* renderer, float scale)
{
    if (texture == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // All four are overwritten below. The only early return lies above, before any state has
    // changed.
    const RectInt viewport = device.GetViewport();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();

    int32_t screenWidth = viewport.width, screenHeight = viewport.height;
    // The scale refers to the whole screen. The current viewport's size only stands in when there
    // is no screen manager.
    if (ScreenManager* screen = GetScreenManager())
    {
        screenWidth = screen->GetWidth();
        screenHeight = screen->GetHeight();
    }
    int32_t width = 0, height = 0;
    FitGIDebugTexture(texture->GetDataWidth(), texture->GetDataHeight(), screenWidth, screenHeight, scale, width, height);
    Matrix4x4f ortho;
    // With view and world set to identity, vertex positions are plain fractions of the current
    // viewport.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    // The view lies over the scene the camera drew: its depth goes first,
    // within the frame only.
    const bool scissored = device.IsScissorEnabled();
    // Rectangle and on/off state are kept separately, as the scissor may have been off and must
    // then be switched off again.
    const RectInt scissor = device.GetScissorRect();
    device.SetScissorRect(RectInt(4, 4, width + 2, height + 2));
    device.Clear(kClearDepthOnly, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    if (scissored)
        device.SetScissorRect(scissor);
    else
        device.DisableScissor();
    // The frame's quad is seen from either side: the target may be flipped.
    const int cullMode = device.GetForcedCullMode();
    device.SetForcedCullMode(kCullOff);
    if (Material* frame = GetColorMaterial())
    {
        // White marks a view fitted to the screen, orange one at the texture's own pixel size.
        frame->SetColor(Names().color, scale > 0.0f ? kFrameWhite : kFrameOrange);
        // A filled quad, one pixel larger on each side than the texture at 5, 5. The texture drawn
        // over it leaves a one-pixel border.
        DrawOverRectangle(*frame, RectInt(4, 4, width + 2, height + 2));
    }
    device.SetForcedCullMode(cullMode);
    bool drawn = false;
    if (Material* shown = GetTextureMaterial())
    {
        const GIDebugTextureDecode decode = GetGIDebugTextureDecode(kind);
        // The material is kept between calls, so each value is set again; otherwise those of the
        // last kind shown would remain.
        shown->SetTexture(Names().mainTex, texture);
        shown->SetFloat(Names().staticUV1, IsGIDebugKindStatic(kind) ? 1.0f : 0.0f);
        shown->SetVector(Names().decodeHDR, decode.decodeHDR);
        shown->SetFloat(Names().convertToLinearSpace, decode.convertToLinearSpace);
        shown->SetFloat(Names().exposure, 0.0f);
        SetBuiltinLightmapST(device, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
        // The overlay below waits for this result because it needs the viewport set here. It is
        // also left out when the view is not fitted, that is at a scale of zero or less.
        drawn = DrawOverRectangle(*shown, RectInt(5, 5, width, height));
    }
    // Terrains draw their overlay through their module, which the player
    // does not have.
    if (drawn && renderer != nullptr && scale > 0.0f && renderer->IsDerivedFrom<MeshRenderer>())
        DrawUVOverlay(*static_cast<MeshRenderer*>(renderer), kind);

    device.SetViewport(viewport);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void DrawGIDebugBounds(const AABB& bounds)
{
    Material* material = GetColorMaterial();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (material == nullptr || context == nullptr || !HasGfxDevice())
        return;
    material->SetColor(Names().color, kOutlineColour);
    const uint32_t channels = material->SetPass(0, *context);
    if (channels == 0xFFFFFFFFu)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    // The box is already in world space, so only the world matrix is replaced; the view and
    // projection in force place it in the scene.
    device.SetWorldMatrix(Matrix4x4f::identity);
    const Vector3f c = bounds.GetCenter();
    // One percent larger, so the lines do not coincide with faces lying on the bounds: an extent
    // of 50 becomes 50.5.
    const Vector3f e = bounds.GetExtent() * 1.01f;
    // Corners 0 to 3 go round the bottom and 4 to 7 round the top, with corner i + 4 above corner
    // i. The edge table depends on this order.
    const Vector3f corners[8] = {
        {c.x - e.x, c.y - e.y, c.z - e.z}, {c.x + e.x, c.y - e.y, c.z - e.z}, {c.x + e.x, c.y - e.y, c.z + e.z}, {c.x - e.x, c.y - e.y, c.z + e.z},
        {c.x - e.x, c.y + e.y, c.z - e.z}, {c.x + e.x, c.y + e.y, c.z - e.z}, {c.x + e.x, c.y + e.y, c.z + e.z}, {c.x - e.x, c.y + e.y, c.z + e.z}};
    // The four bottom edges, the four top edges, the four vertical edges.
    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    device.ImmediateBegin(kImmediateLines, channels);
    for (const auto& edge : edges)
        for (int end : edge)
            device.ImmediateVertex(corners[end].x, corners[end].y, corners[end].z);
    device.ImmediateEnd();
    device.SetWorldMatrix(world);
}

void DrawGIDebugTextureOverRenderer(Object& renderer, Texture& texture, int32_t kind, float scale)
{
    // The box goes first, so that the texture view, which clears depth in its frame, covers it
    // where they overlap. An object that is no Renderer gets no box but still has its texture
    // shown.
    if (renderer.IsDerivedFrom<Renderer>())
        DrawGIDebugBounds(static_cast<Renderer&>(renderer).GetWorldAABB());
    DrawGIDebugTexture(&texture, kind, &renderer, scale);
}
