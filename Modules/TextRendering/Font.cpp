/*
 * Binds a font object to a separately allocated FontImpl that holds its glyph records, faces and
 * metrics. The constructor creates it, PrepareForDestruction releases it, and the queries in
 * between go through it. AwakeAfterLoad turns loaded data into working state in a fixed order:
 * legacy records are scaled, the glyph lookup is rebuilt, and a dynamic font then opens its faces
 * and resets its texture.
 */
#include "Modules/TextRendering/Public/Font.h"

#include <new>

#include "Modules/TextRendering/FreeTypeLibrary.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

namespace TextRendering
{
void RegisterClass_Font(const char* moduleName)
{
    RegisterObjectClass<Font>(Font::kPersistentTypeID, "Font", "TextRendering", moduleName);
}

Font::Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Placement new on AllocateMemory storage means the release must pair an explicit destructor
    // call with FreeMemory; delete would not match.
    void* memory = AllocateMemory(sizeof(FontImpl), alignof(FontImpl), label, kAllocateOptionNone, __FILE__, __LINE__);
    m_Impl = new (memory) FontImpl(*this);
}

Font::~Font()
{
    PrepareForDestruction();
}

void Font::PrepareForDestruction()
{
    // The destructor calls this again after an explicit call, so a null m_Impl marks the work as
    // done.
    if (m_Impl != nullptr)
    {
        m_Impl->~FontImpl();
        FreeMemory(m_Impl, GetMemoryLabel());
        m_Impl = nullptr;
    }
    Super::PrepareForDestruction();
}

void Font::Reset()
{
    Super::Reset();
    m_Impl->m_Tracking = 1;
    m_Impl->m_AsciiStartOffset = 0;
    m_Impl->m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

bool Font::IsDynamic() const
{
    return m_Impl->IsDynamic();
}

Texture* Font::GetTexture() const
{
    if (Texture* texture = m_Texture; texture != nullptr)
        return texture;
    if (Material* material = m_DefaultMaterial; material != nullptr)
    {
        static const FastPropertyName kMainTex("_MainTex");
        return material->GetTexture(kMainTex);
    }
    return nullptr;
}

bool Font::HasCharacterForScript(uint32_t code)
{
    // A dynamic font accepts code 32 and up without looking for a glyph; a static one needs a
    // stored record, and size 0 selects the font's own size.
    if (IsDynamic())
        return code >= 32;
    return m_Impl->HasCharacter(code, 0, 0, nullptr, 1.0f);
}

void Font::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    FontImpl& impl = *m_Impl;
    if (impl.m_PixelScale < 0)
    {
        // A legacy grid font: its records are in cells until scaled to the
        // texture's pixels.
        float scale = 1;
        // With m_PixelScale -16 and a texture 256 wide, scale is 16 / 256 = 0.0625, so a cell
        // becomes 16 by -16 and an advance of 1 becomes 16. Without a usable texture scale stays
        // 1.
        if (Texture* texture = GetTexture(); texture != nullptr && texture->GetDataWidth() != 0)
            scale = -impl.m_PixelScale / static_cast<float>(texture->GetDataWidth());
        // Storing the positive value keeps a later awake from scaling the records twice.
        impl.m_PixelScale = scale;
        for (CharacterInfo& info : impl.m_CharacterRects)
        {
            info.vert = Rectf(0, 0, 1 / scale, -1 / scale);
            info.advance = info.advance / scale;
        }
        m_LineSpacing = m_LineSpacing / scale;
    }
    // The lookup holds copies of the records, so it has to be rebuilt after the scaling above.
    impl.RebuildGlyphLookup();
    if (impl.IsDynamic())
    {
        if (impl.m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            impl.m_FontNames.push_back("Arial");
        }
        impl.LoadFontFromMemory();
        impl.ResetDynamicTexture();
        if (mode == kAwakeCreated || (mode & kAwakeLoadedFromDisk) != 0)
            impl.InvokeTextureRebuiltCallback();
    }
    if ((mode & kAwakeLoadedFromDisk) == 0)
        OnFontTextureChanged();
}

void Font::InitializeClass()
{
    InitializeFreeType();
}

void Font::CleanupClass()
{
    CleanupFreeType();
}
} // namespace TextRendering
