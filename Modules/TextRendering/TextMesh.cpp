/*
 * Turns a UTF-8 string into a hidden Mesh that the MeshRenderer on the same game object draws.
 * Loading and text changes lead to ApplyToMesh, which requests a cached layout, moves its quads
 * into local space through m_MeshMatrix and uploads them with one submesh per material. The mesh
 * is created on first demand by GetMesh and belongs to the component, which deletes it on
 * destruction. AttachToMeshRenderer links mesh and renderer and supplies the font's material where
 * slot 0 resolves to none. Components without a font of their own share one default font.
 */
#include "Modules/TextRendering/Public/TextMesh.h"

#include <vector>

#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/UTF16String.h"

VELTO_IMPLEMENT_OBJECT_CLASS(TextMesh, TextMesh::kPersistentTypeID, "TextRenderingPrivate")
VELTO_IMPLEMENT_OBJECT_TRANSFER(TextMesh)
VELTO_IMPLEMENT_OBJECT_JSON_READ(TextMesh)

namespace
{
// The default font once found; looked up again only when it went away.
PPtr<TextRendering::Font> s_TextMeshDefaultFont;

void TextMeshOnDidAddComponent(void*, Object& receiver, int32_t, MessageData&)
{
    // The cast relies on InitializeClass registering this callback for TextMesh receivers. It lets
    // a renderer added after the text still pick up the mesh and, if needed, the material.
    static_cast<TextMesh&>(receiver).AttachToMeshRenderer();
}
} // namespace

namespace TextRendering
{
size_t TruncateUTF8AtCharacterBoundary(const char* text, size_t length, size_t maxBytes)
{
    if (length <= maxBytes)
        return length;
    // Back off over continuation bytes so the cut falls before a lead byte.
    size_t cut = maxBytes;
    // text[cut] is the first byte to be dropped, readable because maxBytes is below length here.
    // For "abcéd" (6 bytes, é at 3 and 4) and maxBytes 4, byte 4 is a continuation byte, so cut
    // falls to 3 and "abc" remains.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

void RegenerateAllTextMeshes()
{
    dynamic_array<Object*> meshes(kMemBaseObject);
    Object::FindAllObjectsOfType(TypeOf<TextMesh>(), meshes);
    // Goes straight to ApplyToMesh, since SetText would return early on an unchanged string.
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}
} // namespace TextRendering

TextMesh::TextMesh(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

TextMesh::~TextMesh()
{
    PrepareForDestruction();
}

void TextMesh::PrepareForDestruction()
{
    if (m_Mesh != nullptr)
    {
        // The member is cleared before the delete, so a second call, such as the one from the
        // destructor, finds null and cannot delete the mesh twice.
        Mesh* mesh = m_Mesh;
        m_Mesh = nullptr;
        Object::DeleteInstance(mesh);
    }
    Super::PrepareForDestruction();
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0;
    // ApplyToMesh multiplies this by the font's pixel scale, so 1 leaves that scale as it is.
    m_CharacterSize = 1;
    m_LineSpacing = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4;
}

void TextMesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Needed besides ApplyToMesh, which sets the renderer's mesh but leaves its material alone.
    AttachToMeshRenderer();
    ApplyToMesh();
}

void TextMesh::SetText(const core::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

TextRendering::Font* TextMesh::GetFont() const
{
    if (TextRendering::Font* font = m_Font)
        return font;
    TextRendering::Font* font = s_TextMeshDefaultFont;
    if (font == nullptr)
    {
        // The result is passed on as it comes, so callers test the returned font for null.
        font = TextRendering::GetDefaultFont();
        s_TextMeshDefaultFont = font;
    }
    return font;
}

Mesh* TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceObject<Mesh>(kMemBaseObject, kCreateObjectDefault));
        // Renderers refer to the mesh by instance ID, so it needs one before AttachToMeshRenderer
        // or ApplyToMesh hands it over.
        Object::AssignNewInstanceID(mesh);
        mesh->Reset();
        mesh->AwakeAfterLoad(kAwakeCreatedFromCode);
        mesh->SetHideFlags(kHideFlagsHiddenObject);
        m_Mesh = mesh;
    }
    return m_Mesh;
}

void TextMesh::AttachToMeshRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    renderer->SetMeshID(GetMesh()->GetInstanceID());
    if (renderer->GetMaterialCount() == 0)
        return;
    // The ID is resolved rather than compared with 0: one whose material is gone counts as empty
    // and gets the font's material, while a material that resolves is kept.
    if (static_cast<Material*>(PPtr<Material>::FromInstanceID(renderer->GetMaterial(0))) != nullptr)
        return;
    if (TextRendering::Font* font = GetFont())
        renderer->SetMaterial(font->m_DefaultMaterial.GetInstanceID(), 0);
}

void TextMesh::ApplyToMesh()
{
    Mesh& mesh = *GetMesh();
    TextRendering::Font* font = GetFont();

    size_t length = m_Text.size();
    if (length > kMaxTextBytes)
    {
        // Only the local length is cut. m_Text stays whole, so setting the same long string again
        // still compares equal and does no work.
        ErrorStringObject(Format("String too long for TextMesh (length %zu). Cutting off characters.", length).c_str(), GetInstanceID());
        // A cut inside a multi-byte character would leave a broken one at
        // the end.
        length = TextRendering::TruncateUTF8AtCharacterBoundary(m_Text.c_str(), length, kMaxTextBytes);
    }
    UTF16String text(m_Text.c_str(), length, kMemUTF16String);

    TextRendering::CachedTextLayoutRequest request;
    request.text = text.text();
    request.textLength = text.length();
    request.font = font != nullptr ? &font->GetImpl() : nullptr;
    request.anchor = m_Anchor;
    request.alignment = m_Alignment;
    request.richText = m_RichText;
    request.pixelCorrect = false;
    request.color = m_Color;
    request.size = m_FontSize;
    request.wrapWidth = 0;
    request.tabSize = m_TabSize;
    request.lineSpacing = m_LineSpacing;
    request.scale = 1;
    request.style = m_FontStyle;
    request.lifetimeFrames = 5;
    TextRendering::CachedTextMeshGenerator* layout = TextRendering::GetCachedTextMeshGenerator(request);

    // Clearing comes before the early exits, so a missing layout or font, or too many vertices,
    // leaves an empty mesh instead of the previous text.
    mesh.Clear(false);
    if (layout == nullptr || font == nullptr)
    {
        m_MeshMatrix = Matrix4x4f::identity;
        return;
    }

    const Rectf& box = layout->textRect;
    const float w = box.width;
    const float h = box.height;
    Vector2f offset = layout->GetTextOffset(Rectf(0, 0, -w, 2 * h));
    // With w = 10, alignments 0, 1 and 2 add 0, 5 and 10 to x.
    if (m_Alignment == 1)
        offset.x += w / 2;
    else if (m_Alignment == 2)
        offset.x += w;

    // Layout y grows downwards, hence the negative y scale below. Points are scaled first and
    // moved second, so the offset is multiplied by s beforehand, while m_OffsetZ stays unscaled.
    // With s = 0.1 and offset (-20, 10), the point (30, 5) becomes (3, -0.5) and then (1, 0.5).
    const float s = font->GetImpl().m_PixelScale * m_CharacterSize;
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(offset.x * s, offset.y * s, m_OffsetZ));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(s, -s, s));
    m_MeshMatrix = translation * scale;

    const uint32_t vertexCount = static_cast<uint32_t>(layout->vertices.size());
    // Exactly 65536 vertices (16384 quads) still pass, as the highest index is then 65535 and fits
    // 16 bits.
    if (vertexCount > 65536)
    {
        ErrorStringObject("Text mesh generation is limited to 64K vertices!", GetInstanceID());
        return;
    }

    std::vector<Vector3f> positions(vertexCount);
    std::vector<ColorRGBA32> colors(vertexCount);
    std::vector<Vector2f> uvs(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const TextRendering::TextVertex& vertex = layout->vertices[i];
        positions[i] = m_MeshMatrix.MultiplyPoint3(vertex.position);
        colors[i] = vertex.color;
        uvs[i] = vertex.uv;
    }
    mesh.SetVertices(positions.data(), vertexCount);
    mesh.SetColors32(colors.data(), vertexCount);
    mesh.SetUVs(0, reinterpret_cast<const float*>(uvs.data()), vertexCount, 2);

    // One submesh per material; quad k uses vertices 4k .. 4k + 3.
    const int32_t materials = layout->GetMaterialCount();
    // An empty layout still gets one submesh.
    mesh.SetSubMeshCount(static_cast<uint32_t>(materials > 0 ? materials : 1), false);
    std::vector<uint32_t> indices;
    // Runs on across materials, because the layout stores its quads material by material. Counts
    // of 3 and 2 give quads 0 to 2 to the first submesh and 3 to 4 to the second.
    uint32_t firstQuad = 0;
    for (int32_t material = 0; material < materials; ++material)
    {
        const uint32_t quads = static_cast<uint32_t>(layout->quadCounts[material]);
        indices.clear();
        for (uint32_t k = firstQuad; k < firstQuad + quads; ++k)
        {
            const uint32_t v = 4 * k;
            // Two triangles sharing the diagonal from top-left to bottom-right, both wound the
            // same way. Quad 1 gives 5, 6, 4 and 6, 7, 4.
            for (uint32_t index : {v + 1, v + 2, v, v + 2, v + 3, v})
                indices.push_back(index);
        }
        mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(material), kPrimitiveTriangles, true,
                        0);
        firstQuad += quads;
    }

    // The box is a corner and a size, whereas AABB takes a centre and half extents: (2, 4, 10, 6)
    // becomes centre (7, 7) and extents (5, 3), with no depth.
    const AABB local(Vector3f(box.x + w / 2, box.y + h / 2, 0), Vector3f(w / 2, h / 2, 0));
    mesh.SetLocalAABB(TransformAABB(local, m_MeshMatrix));

    if (GameObject* gameObject = GetGameObjectPtr())
        if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
            renderer->SetMeshID(mesh.GetInstanceID());
}

void TextMesh::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<TextMesh>(), kOnDidAddComponent, &TextMeshOnDidAddComponent, TypeOf<Component>());
}
