/*
 * Draws one textured rectangle per call. DrawGUITexture snaps the rectangle, writes its vertices
 * into a dynamic buffer chunk, sets the material's properties and draws that chunk for the chosen
 * passes; the two shorter entry points only fill in defaults. Matrices, screen size, the sRGB
 * switch and the default material live in s_State, so matrices and screen size must be set before
 * the draws they are meant for and hold until replaced. The properties are written to the material
 * itself and stay there after the draw.
 */
#include "Runtime/Graphics/GUITexture/GUITextureDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Position, colour and the first texture coordinate.
constexpr uint32_t kGUIVertexChannels = 25;
constexpr int kTriangleTopology = 0;
constexpr uint32_t kGUIMaterialHideFlags = 61;

// Has to match the layout of kGUIVertexChannels, since vertices go into the chunk in this form: 12
// bytes of position, 4 of colour and 8 of texture coordinate make the 24 checked below.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24);

struct GUITextureState
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    Matrix4x4f inverse = Matrix4x4f::identity;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    // False until InitializeGUITextureDrawing runs; before that "_ManualTex2SRGB" is 0 in linear
    // space too.
    bool manualSRGB = false;
    PPtr<Material> material;
    const StaticVertexFormatHandle* format = nullptr;
};
GUITextureState s_State;

const FastPropertyName& MainTexName()
{
    // Created on the first call, so it does not depend on the order in which globals are
    // initialised.
    static const FastPropertyName name("_MainTex");
    return name;
}

// The drawing's other names, kept like the texture's.
struct DrawingPropertyNames
{
    FastPropertyName manualTex2SRGB{"_ManualTex2SRGB"};
    FastPropertyName rect{"_Rect"};
    FastPropertyName cornerRadiuses{"_CornerRadiuses"};
    FastPropertyName borderWidths{"_BorderWidths"};
};

const DrawingPropertyNames& DrawingNames()
{
    static const DrawingPropertyNames names;
    return names;
}

// Nine-slice indices of a 4 x 4 grid: per cell v, v+4, v+1 and v+1, v+4, v+5.
void WriteGridIndices(uint16_t* indices)
{
    int at = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's first corner: row 1, column 2 gives 6, hence 6, 10, 7, 7, 10, 11. The
            // buffer needs room for 3 x 3 x 6 = 54 indices.
            const uint16_t v = static_cast<uint16_t>(4 * row + column);
            const uint16_t cell[6] = {v, static_cast<uint16_t>(v + 4), static_cast<uint16_t>(v + 1),
                                      static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 4), static_cast<uint16_t>(v + 5)};
            for (uint16_t index : cell)
                indices[at++] = index;
        }
}

// The GUI vertex layout. A static format declared after graphics started is
// only resolved at the next start, so until then the layout comes from the
// format manager directly (without it every quad would go out without a
// vertex declaration and draw nothing).
MeshVertexFormat* GetGUIVertexFormat()
{
    if (s_State.format == nullptr)
        s_State.format = DeclareStaticVertexFormat(kGUIVertexChannels);
    // A declared handle can still have no format, so this is asked on each call; once the handle
    // resolves, the fallback below is no longer reached.
    if (s_State.format != nullptr && s_State.format->GetFormat() != nullptr)
        return s_State.format->GetFormat();
    VertexChannelsInfo channels{};
    BuildVertexChannelsDefault(channels, kGUIVertexChannels, 0);
    return GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
}

bool IsPowerOfTwo(int value)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero would pass that test, hence the first condition.
    return value > 0 && (value & (value - 1)) == 0;
}
void CleanupGUITextureState(void*)
{
    CleanupGUITextureDrawing();
}
} // namespace

// Only a clean-up callback is registered; InitializeGUITextureDrawing needs a call of its own.
REGISTER_INIT_CLEANUP(nullptr, CleanupGUITextureState, 0);

// Stored as given, with no check that one inverts the other. SnapGUIPointToPixels goes out through
// the first and back through the second, so a mismatched pair would displace the snapped points.
void SetGUIMatrices(const Matrix4x4f& matrix, const Matrix4x4f& inverse)
{
    s_State.matrix = matrix;
    s_State.inverse = inverse;
}

void SetGUIScreenSize(float width, float height)
{
    s_State.screenWidth = width;
    s_State.screenHeight = height;
}

// Maps the point to clip space, rounds it on the pixel grid and maps it back. The fourth matrix
// row is not read and nothing is divided by w, so both matrices have to be affine.
Vector2f SnapGUIPointToPixels(const Vector2f& point, Vector2f* pixel)
{
    const float width = s_State.screenWidth;
    const float height = s_State.screenHeight;
    // The negated comparisons also catch NaN, and leaving here keeps a zero size out of the
    // divisions below.
    if (!(width > 0.0f) || !(height > 0.0f))
    {
        if (pixel != nullptr)
            *pixel = point;
        return point;
    }
    const Matrix4x4f& m = s_State.matrix;
    const Matrix4x4f& n = s_State.inverse;
    const float cx = m.Get(0, 0) * point.x + m.Get(0, 1) * point.y + m.Get(0, 3);
    const float cy = m.Get(1, 0) * point.x + m.Get(1, 1) * point.y + m.Get(1, 3);
    // Depth is not rounded, but the inverse needs it to get back to the same point. The halving
    // here and the factor 2 below cancel out.
    const float cz = (m.Get(2, 0) * point.x + m.Get(2, 1) * point.y + m.Get(2, 3)) / 2.0f;
    // Clip -1 to 1 becomes 0 to width. Adding 0.48 rather than 0.5 sends exact halves down: at
    // width 100, clip 0.01 is 50.5 and floors to 50, while 0.012 is 50.6 and gives 51.
    const float px = std::floor(width * (cx + 1.0f) / 2.0f + 0.48f);
    const float py = std::floor(height * (cy + 1.0f) / 2.0f + 0.48f);
    if (pixel != nullptr)
        *pixel = Vector2f(px, py);
    const float a = px / width * 2.0f - 1.0f;
    const float b = py / height * 2.0f - 1.0f;
    return Vector2f(n.Get(0, 0) * a + n.Get(0, 1) * b + n.Get(0, 2) * 2.0f * cz + n.Get(0, 3),
                    n.Get(1, 0) * a + n.Get(1, 1) * b + n.Get(1, 2) * 2.0f * cz + n.Get(1, 3));
}

Rectf SnapGUIRectToPixels(const Rectf& rect, Rectf* pixels)
{
    Vector2f pixelMin, pixelMax;
    // Both corners are snapped, not the size, so rectangles sharing an edge also share its pixel.
    // At width 100 with identity matrices, x 0.012 and width 0.5 reach pixels 51 and 76, a pixel
    // width of 25.
    const Vector2f min = SnapGUIPointToPixels(Vector2f(rect.x, rect.y), &pixelMin);
    const Vector2f max = SnapGUIPointToPixels(Vector2f(rect.x + rect.width, rect.y + rect.height), &pixelMax);
    if (pixels != nullptr)
        *pixels = Rectf(pixelMin.x, pixelMin.y, pixelMax.x - pixelMin.x, pixelMax.y - pixelMin.y);
    return Rectf(min.x, min.y, max.x - min.x, max.y - min.y);
}

Material* GetGUITextureMaterial()
{
    if (Material* material = s_State.material)
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-GUITexture") : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kGUIMaterialHideFlags);
    s_State.material = material;
    return material;
}

void InitializeGUITextureDrawing()
{
    s_State.matrix = Matrix4x4f::identity;
    s_State.inverse = Matrix4x4f::identity;
    s_State.manualSRGB = true;
}

// Drops the reference without deleting the material. Code that has to delete it must fetch it
// before this call, since a later GetGUITextureMaterial makes another one.
void CleanupGUITextureDrawing()
{
    s_State.material = PPtr<Material>();
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t leftBorder, int32_t rightBorder,
                    int32_t topBorder, int32_t bottomBorder, ColorRGBA32 color, const Vector4f& borderWidths,
                    const Vector4f& cornerRadiuses, Material* material, int32_t pass)
{
    // Fetched ahead of the checks, even when the caller passes a material, so the first call can
    // create the shared one.
    Material* guiMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const Vector2f texel = texture->GetTexelSize();
    // Texel size times data size leaves 1, or -1 where the texel size is negative because rows are
    // stored upside down; a source y of 0.25 then becomes v -0.25.
    const float sx = texel.x * static_cast<float>(texture->GetDataWidth());
    const float sy = texel.y * static_cast<float>(texture->GetDataHeight());
    const float uMin = sx * sourceRect.x;
    const float uMax = sx * (sourceRect.x + sourceRect.width);
    const float vMin = sy * sourceRect.y;
    const float vMax = sy * (sourceRect.y + sourceRect.height);

    const Rectf snapped = SnapGUIRectToPixels(screenRect, nullptr);
    const float x = snapped.x, y = snapped.y, w = snapped.width, h = snapped.height;

    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const bool borders = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    const uint32_t vertexCount = borders ? 16 : 4;
    const uint32_t indexCount = borders ? 54 : 6;
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!vbo->GetChunk(sizeof(GUIVertex), vertexCount, indexCount, kTriangleTopology, &vertexMemory, &indexMemory) ||
        vertexMemory == nullptr || indexMemory == nullptr)
        return;
    GUIVertex* vertices = static_cast<GUIVertex*>(vertexMemory);
    uint16_t* indices = static_cast<uint16_t*>(indexMemory);
    if (!borders)
    {
        // GUI y grows downward and v upward, so y + h, the lower edge on screen, takes vMin.
        const GUIVertex quad[4] = {{x, y + h, 0.0f, color, uMin, vMin},
                                   {x + w, y + h, 0.0f, color, uMax, vMin},
                                   {x, y, 0.0f, color, uMin, vMax},
                                   {x + w, y, 0.0f, color, uMax, vMax}};
        std::memcpy(vertices, quad, sizeof(quad));
        const uint16_t quadIndices[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, quadIndices, sizeof(quadIndices));
    }
    else
    {
        // The two inner corners hold the inner edges: left column and lower row here, right column
        // and upper row next. They are snapped themselves because adding a border can leave the
        // pixel grid.
        const Vector2f lowerInner = SnapGUIPointToPixels(Vector2f(x + leftBorder, y + h - bottomBorder), nullptr);
        const Vector2f upperInner = SnapGUIPointToPixels(Vector2f(x + w - rightBorder, y + topBorder), nullptr);
        const float columns[4] = {x, lowerInner.x, upperInner.x, x + w};
        const float rows[4] = {y + h, lowerInner.y, upperInner.y, y};
        // Borders cover a fixed number of texels: 2 on a texture 32 wide is 2 / 32 = 0.0625 of u.
        // A negative texel.y turns the v steps round along with the range.
        const float us[4] = {uMin, uMin + leftBorder * texel.x, uMax - rightBorder * texel.x, uMax};
        const float vs[4] = {vMin, vMin + bottomBorder * texel.y, vMax - topBorder * texel.y, vMax};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                vertices[4 * row + column] = GUIVertex{columns[column], rows[row], 0.0f, color, us[column], vs[row]};
        WriteGridIndices(indices);
    }
    // Ends the writing; vertices and indices must not be touched after this, and the chunk is
    // drawn below.
    vbo->ReleaseChunk(vertexCount, indexCount);

    Material* drawn = material != nullptr ? material : guiMaterial;
    if (drawn == nullptr)
    {
        ErrorString("DrawGUITexture: material is null");
        return;
    }
    drawn->SetTexture(MainTexName(), texture);
    drawn->SetFloat(DrawingNames().manualTex2SRGB, s_State.manualSRGB && GetActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
    Vector2f scale(1.0f, 1.0f);
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    // When the GPU size differs from the data size, the scale is their ratio: 100 on 128 gives
    // 0.78125. A GPU size below 1 leaves it at 1.
    if (texture->GetDimension() == kTexDim2D && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) && texture->GetUsageWord() != 6 &&
        (texture->GetGPUWidth() != width || texture->GetGPUHeight() != height))
    {
        const int gpuWidth = texture->GetGPUWidth();
        const int gpuHeight = texture->GetGPUHeight();
        scale.x = gpuWidth >= 1 ? static_cast<float>(width) / static_cast<float>(gpuWidth) : 1.0f;
        scale.y = gpuHeight >= 1 ? static_cast<float>(height) / static_cast<float>(gpuHeight) : 1.0f;
    }
    drawn->SetTextureScaleAndOffset(MainTexName(), scale, Vector2f(0.0f, 0.0f));
    drawn->SetVector(DrawingNames().rect, Vector4f(x, y, std::max(w, 0.0f), std::max(h, 0.0f)));
    // Half the shorter side, so that neighbouring corners cannot overlap: 12 x 40 limits a radius
    // of 10 to 6.
    const float limit = std::min(w / 2.0f, h / 2.0f);
    float radii[4] = {cornerRadiuses.x, cornerRadiuses.y, cornerRadiuses.z, cornerRadiuses.w};
    // std::clamp needs an upper bound no lower than the lower one; the max with 0 ensures that for
    // rectangles of negative size.
    for (float& radius : radii)
        radius = std::clamp(radius, 0.0f, std::max(limit, 0.0f));
    drawn->SetVector(DrawingNames().cornerRadiuses, Vector4f(radii[0], radii[1], radii[2], radii[3]));
    // Four zero widths select the whole rectangle. Otherwise x and z are limited by its width and
    // y and w by its height, each less the radius of the same index, and a single zero stays zero.
    Vector4f widths(w, h, w, h);
    if (borderWidths.x != 0.0f || borderWidths.y != 0.0f || borderWidths.z != 0.0f || borderWidths.w != 0.0f)
        widths = Vector4f(std::clamp(borderWidths.x, 0.0f, std::max(w - radii[0], 0.0f)), std::clamp(borderWidths.y, 0.0f, std::max(h - radii[1], 0.0f)),
                          std::clamp(borderWidths.z, 0.0f, std::max(w - radii[2], 0.0f)), std::clamp(borderWidths.w, 0.0f, std::max(h - radii[3], 0.0f)));
    drawn->SetVector(DrawingNames().borderWidths, widths);

    const int32_t passCount = drawn->GetPassCount();
    // The loop below needs no extra check: i stays under passCount, so a pass outside the range
    // matches nothing.
    if (pass >= passCount)
        ErrorString(Format("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass, drawn->GetName(), passCount).c_str());
    MeshVertexFormat* format = GetGUIVertexFormat();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    for (int32_t i = 0; i < passCount; ++i)
    {
        if (pass >= 0 && pass != i)
            continue;
        if (drawn->SetPass(i, *context) == 0xFFFFFFFFu)
            continue;
        // Each pass draws the same chunk again; the vertices are written once per call.
        vbo->DrawChunk(format != nullptr ? format->GetVertexDeclaration(device, kGUIVertexChannels) : nullptr);
    }
}

void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int32_t pass)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0),
                   material, pass);
}

void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                               int32_t bottomBorder, ColorRGBA32 color, Material* material, int32_t pass)
{
    // These borders shape the grid; the zero vectors are the separate border widths and corner
    // radii handed to the material.
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder, bottomBorder, color,
                   Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), material, pass);
}
