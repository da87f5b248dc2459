#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Material;
class Texture;

namespace TextRendering
{
class FontImpl;

// A font asset: either a static table of glyph records into a prepared
// texture, or a dynamic font (m_ConvertCase -2 in its implementation) that
// keeps a font file's bytes and rasterises glyphs into its own texture on
// demand. Main thread.
class Font : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Font, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 128;

    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    bool IsDynamic() const;
    // m_Texture when it resolves, else the "_MainTex" of the default
    // material, else null.
    Texture* GetTexture() const;
    // Dynamic fonts: every code from 32 up; others: a glyph record exists.
    bool HasCharacterForScript(uint32_t code);

    FontImpl& GetImpl() const { return *m_Impl; }

    float m_LineSpacing = 0;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;

    // FreeType's library and the stored-field renaming (class hooks).
    static void InitializeClass();
    static void CleanupClass();

private:
    FontImpl* m_Impl = nullptr;
};

void RegisterClass_Font(const char* moduleName);
} // namespace TextRendering
