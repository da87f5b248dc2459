#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"

class Mesh;

namespace TextRendering
{
class Font;
}

// Text shown in the scene: it lays its text out through the layout cache and
// keeps the result in a mesh of its own, which it hands to its game object's
// MeshRenderer. The mesh regenerates when the component is awakened active,
// when its text changes through SetText and after every font texture
// rebuild; changing the other fields directly does not regenerate it. Main
// thread.
class TextMesh : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(TextMesh, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 102;
    static constexpr int kStoredVersion = 3;
    // Longer texts are cut, with an error.
    static constexpr size_t kMaxTextBytes = 16383;
    // Stored in the type tree's "m_FontStyle" node.
    static constexpr FieldMetaFlags kFontStyleMetaFlag = 0x800000;

    TextMesh(MemLabelId label, ObjectCreationMode mode);
    ~TextMesh() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    const core::string& GetText() const { return m_Text; }
    // Stores and regenerates only a text that differs byte for byte.
    void SetText(const core::string& text);
    void ApplyToMesh();
    // Created on first use; owned by the component.
    Mesh* GetMesh();
    // m_Font when it resolves, else the default font (found once and kept).
    TextRendering::Font* GetFont() const;
    // Gives an active game object's MeshRenderer the mesh and, in an empty
    // first material slot, the font's material.
    void AttachToMeshRenderer();
    // The matrix of the last regeneration: layout units to mesh space.
    const Matrix4x4f& GetMeshMatrix() const { return m_MeshMatrix; }

    static void InitializeClass();

    core::string m_Text;
    float m_OffsetZ = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<TextRendering::Font> m_Font;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);

private:
    Mesh* m_Mesh = nullptr;
    Matrix4x4f m_MeshMatrix = Matrix4x4f::identity;
};

template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    TRANSFER(m_Text);
    TRANSFER(m_OffsetZ);
    TRANSFER(m_CharacterSize);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_Anchor);
    TRANSFER(m_Alignment);
    TRANSFER(m_TabSize);
    TRANSFER(m_FontSize);
    transfer.Transfer(m_FontStyle, "m_FontStyle", kFontStyleMetaFlag);
    TRANSFER(m_RichText);
    transfer.Align();
    TRANSFER(m_Font);
    TRANSFER(m_Color);
}

namespace TextRendering
{
// Every text mesh regenerates its mesh (after a font texture rebuild).
void RegenerateAllTextMeshes();
// The length of the longest prefix of at most maxBytes bytes that ends on a
// character boundary of the UTF-8 text.
size_t TruncateUTF8AtCharacterBoundary(const char* text, size_t length, size_t maxBytes);
} // namespace TextRendering

void RegisterClass_TextMesh(const char* moduleName);
