/*
 * Finds FreeType faces for a font and turns them into line metrics and glyph bitmaps. FindFace
 * walks the font's names and then the fallback names; each goes through GetFace, which tries this
 * font's cache, then the caches of its fallback fonts, then LoadOSFontFace. That last step
 * consults a process-wide index of font files, filled lazily from the platform's answers, and
 * caches the result in the font. RenderGlyph draws with the face found, adding slant or weight the
 * face lacks.
 */
#include "Modules/TextRendering/FontFaces.h"

#include <map>
#include <set>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H

#include "Modules/TextRendering/FreeTypeLibrary.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"

namespace TextRendering
{
namespace
{
// An entry has three forms: face index -1 is a file the platform listed but that has not been
// opened, an empty path with index 0 is a key known to be missing, and the rest name a face seen
// in a scanned file.
struct OSFontEntry
{
    core::string path;
    int32_t faceIndex;
};

// Shared by every font in the process. BuildOSFontIndex creates index and scannedFiles together,
// so a non-null index implies the other is there too.
struct FontFaceState
{
    // Keys compare the family name byte for byte, then the style.
    std::map<std::pair<core::string, uint32_t>, OSFontEntry>* index = nullptr;
    // Paths that have been opened once already; a second scan of the same file would add nothing.
    std::set<core::string>* scannedFiles = nullptr;
    std::vector<core::string>* fallbackNames = nullptr;
    bool fallbackNamesBuilt = false;
};

FontFaceState& FaceState()
{
    static FontFaceState s_State;
    return s_State;
}

uint32_t StyleOfFace(FT_Face face)
{
    uint32_t style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        style |= kFontStyleBold;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        style |= kFontStyleItalic;
    return style;
}

uint32_t StyleOfTraits(bool bold, bool italic)
{
    return (bold ? kFontStyleBold : 0u) | (italic ? kFontStyleItalic : 0u);
}

// An existing entry stays unless it was listed without a scan (face index
// -1) and the new one differs from it.
void AddToIndex(const core::string& name, uint32_t style, const core::string& path, int32_t faceIndex)
{
    auto& index = *FaceState().index;
    auto [it, inserted] = index.try_emplace(std::make_pair(name, style), OSFontEntry{path, faceIndex});
    if (inserted)
        return;
    // A listing {path, -1} becomes {path, 0} once its file is scanned, and a later file with the
    // same family and style does not displace it. Entries recorded as missing have index 0, so
    // they stay as well.
    if (it->second.faceIndex == -1 && (it->second.faceIndex != faceIndex || it->second.path != path))
        it->second = OSFontEntry{path, faceIndex};
}

// The empty path is a negative answer: FindScanned returns it like any other entry, so
// LoadOSFontFace gives up without asking the platform again. It replaces an unscanned listing but
// not a scanned face.
void RecordMissing(const core::string& name, uint32_t style)
{
    AddToIndex(name, style, core::string(), 0);
}

// Null means the key is absent or only listed. A non-null result can still be a missing record, so
// callers have to check for an empty path.
const OSFontEntry* FindScanned(const core::string& name, uint32_t style)
{
    auto& index = *FaceState().index;
    auto it = index.find(std::make_pair(name, style));
    if (it == index.end() || it->second.faceIndex == -1)
        return nullptr;
    return &it->second;
}

// The answer names another family: its face stands in for the requested key.
bool TakeAlias(const core::string& name, uint32_t style, const InstalledFontInfo& answer, OSFontEntry& taken)
{
    const uint32_t answerStyle = StyleOfTraits(answer.bold, answer.italic);
    if (const OSFontEntry* entry = FindScanned(answer.familyName, answerStyle); entry != nullptr)
    {
        // Storing the same path and face index under the requested key lets the next request for
        // it end at FindScanned.
        taken = *entry;
        AddToIndex(name, style, taken.path, taken.faceIndex);
        return true;
    }
    // The scan did not yield the family the platform named, so both keys are closed to further
    // searching.
    RecordMissing(name, style);
    RecordMissing(answer.familyName, answerStyle);
    return false;
}
} // namespace

// Creates only the list for fallback names; the list is filled, and the file index built, when
// first needed. Repeated calls do nothing.
void InitializeFontFaceState()
{
    FontFaceState& state = FaceState();
    if (state.fallbackNames == nullptr)
        state.fallbackNames = new std::vector<core::string>();
}

void CleanupFontFaceState()
{
    FontFaceState& state = FaceState();
    delete state.index;
    delete state.scannedFiles;
    delete state.fallbackNames;
    // Nulls the pointers just deleted and clears fallbackNamesBuilt, so later use builds
    // everything afresh instead of reaching freed memory.
    state = FontFaceState();
}

void BuildOSFontIndex()
{
    FontFaceState& state = FaceState();
    if (state.index != nullptr)
        return;
    // Both containers are made before the service check, because the lookups dereference them even
    // when the platform cannot list its fonts.
    state.index = new std::map<std::pair<core::string, uint32_t>, OSFontEntry>();
    state.scannedFiles = new std::set<core::string>();
    const TextRenderingServices& services = GetTextRenderingServices();
    if (services.getInstalledFonts == nullptr)
        return;
    // Index -1 defers opening: listing hundreds of fonts costs no file access until one of them is
    // requested.
    for (const InstalledFontInfo& info : services.getInstalledFonts())
        if (!info.familyName.empty())
            AddToIndex(info.familyName, StyleOfTraits(info.bold, info.italic), info.path, -1);
}

void AddFontFileToOSFontIndex(const core::string& path)
{
    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr)
        return;
    // The real count is known only once face 0 is open. For a collection of three faces the loop
    // starts with a limit of 1, raises it to 3 on the first pass, then reads faces 1 and 2. A face
    // that fails to open ends the loop, and those already added stay.
    FT_Long faceCount = 1;
    for (FT_Long i = 0; i < faceCount; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), i, &face) != 0)
            break;
        if (i == 0)
            faceCount = face->num_faces;
        // Bitmap-only faces and faces without a family name are left out of the index, but are
        // still closed below.
        if ((face->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && face->family_name != nullptr)
            AddToIndex(face->family_name, StyleOfFace(face), path, static_cast<int32_t>(i));
        FT_Done_Face(face);
    }
}

// Reads the index without building it. True only says that the key exists: the entry may be
// unscanned (faceIndex -1) or recorded as missing (empty path).
bool LookUpOSFontIndex(const core::string& name, uint32_t style, core::string& path, int32_t& faceIndex)
{
    const FontFaceState& state = FaceState();
    if (state.index == nullptr)
        return false;
    auto it = state.index->find(std::make_pair(name, style));
    if (it == state.index->end())
        return false;
    path = it->second.path;
    faceIndex = it->second.faceIndex;
    return true;
}

// Settles the key in the index first, by an earlier scan or the platform's answer, and only then
// opens the face. Each way through the search ends with a record for the key, so a failed search
// is not repeated by other fonts.
FT_Face LoadOSFontFace(FontImpl& impl, const core::string& name, uint32_t style)
{
    BuildOSFontIndex();
    FontFaceState& state = FaceState();
    OSFontEntry taken{core::string(), 0};
    if (const OSFontEntry* entry = FindScanned(name, style); entry != nullptr)
    {
        taken = *entry;
    }
    else
    {
        const TextRenderingServices& services = GetTextRenderingServices();
        InstalledFontInfo answer;
        if (services.findInstalledFont != nullptr)
            answer = services.findInstalledFont(name, (style & kFontStyleBold) != 0, (style & kFontStyleItalic) != 0);
        if (answer.path.empty())
        {
            RecordMissing(name, style);
        }
        else if (state.scannedFiles->insert(answer.path).second)
        {
            // insert reported a new path, so this file is scanned here for the first and only time
            // through this function.
            AddFontFileToOSFontIndex(answer.path);
            if (answer.familyName == name)
            {
                // The platform may answer a bold request with a file that holds only the regular
                // face. The scan then adds (name, 0), the bold key is recorded as missing, and
                // FindFaceForName goes on to retry with style 0.
                if (const OSFontEntry* scanned = FindScanned(name, style); scanned != nullptr)
                    taken = *scanned;
                else
                    RecordMissing(name, style);
            }
            else
            {
                TakeAlias(name, style, answer, taken);
            }
        }
        else if (answer.familyName == name)
        {
            // The file was scanned before and FindScanned still had no entry for this key, so the
            // file does not contain it.
            RecordMissing(name, style);
        }
        else
        {
            TakeAlias(name, style, answer, taken);
        }
    }

    FT_Face face = nullptr;
    FT_Library library = GetFreeTypeLibrary();
    // The empty path of a missing record skips the open and leaves face null.
    if (!taken.path.empty() && library != nullptr && FT_New_Face(library, taken.path.c_str(), taken.faceIndex, &face) != 0)
        face = nullptr;
    // Null is cached too, which stops GetFace from coming back here for the same key. A non-null
    // face now belongs to impl, and CloseFaces releases it.
    impl.m_Faces[std::make_pair(name, style)] = face;
    return face;
}

const std::vector<core::string>& GetOSFallbackFontNames()
{
    InitializeFontFaceState();
    FontFaceState& state = FaceState();
    if (!state.fallbackNamesBuilt)
    {
        // The flag, not the list's size, records that the names were added; without it each call
        // would append them again.
        state.fallbackNamesBuilt = true;
        static const char* const kFixedNames[] = {"Arial",           "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
                                                  "Malgun Gothic",   "Gulim",            "MS Gothic",      "Nirmala UI"};
        for (const char* name : kFixedNames)
            state.fallbackNames->push_back(name);
        const TextRenderingServices& services = GetTextRenderingServices();
        // The platform's array ends with a null pointer and may itself be null.
        if (services.preferredLanguageFallbackFonts != nullptr)
            if (const char* const* names = services.preferredLanguageFallbackFonts(); names != nullptr)
                for (; *names != nullptr; ++names)
                    state.fallbackNames->push_back(*names);
        state.fallbackNames->push_back("LastResort");
    }
    // The reference is to shared state and holds until CleanupFontFaceState deletes the list.
    return *state.fallbackNames;
}

Font* GetDefaultFont()
{
    return GetBuiltinResourceManager().GetResource<Font>("Arial.ttf");
}

// ---- FontImpl: faces ----

FT_Face FontImpl::FindCachedFace(const core::string& name, uint32_t style) const
{
    // Null covers both a key not yet tried and one whose face failed to open; nothing is opened
    // here.
    auto it = m_Faces.find(std::make_pair(name, style));
    return it != m_Faces.end() ? it->second : nullptr;
}

FT_Face FontImpl::GetFace(const core::string& name, uint32_t style)
{
    // A cached null is returned as well, so a failed key ends the search before the fallback fonts
    // are asked.
    if (auto it = m_Faces.find(std::make_pair(name, style)); it != m_Faces.end())
        return it->second;
    // A face found here is borrowed: it stays out of this font's m_Faces, because CloseFaces on
    // both fonts would otherwise release it twice. Only faces the fallback has already opened
    // count, and the font skips itself.
    for (const PPtr<Font>& fallback : m_FallbackFonts)
    {
        Font* font = fallback;
        if (font == nullptr || &font->GetImpl() == this)
            continue;
        if (FT_Face face = font->GetImpl().FindCachedFace(name, style); face != nullptr)
            return face;
    }
    return LoadOSFontFace(*this, name, style);
}

FT_Face FontImpl::FindFaceForName(const core::string& name, uint32_t style, uint32_t code)
{
    FT_Face face = GetFace(name, style);
    // FreeType returns glyph index 0 for a character the face does not map, so an open face alone
    // is not enough.
    if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
        return face;
    // The plain face can serve a styled request, since RenderGlyph slants or thickens it. The
    // retry passes style 0, so the recursion goes one level deep.
    if (style != 0)
        return FindFaceForName(name, 0, code);
    return nullptr;
}

FT_Face FontImpl::FindFace(uint32_t style, uint32_t code)
{
    for (const core::string& name : m_FontNames)
    {
        if (FT_Face face = FindFaceForName(name, style, code); face != nullptr)
            return face;
        // Names such as "Arial Bold Italic" may be known to the index only as family plus style.
        // Here it becomes "Arial" with both style bits added to those requested, and is tried only
        // if something was stripped.
        core::string stripped = name;
        uint32_t strippedStyle = style;
        if (size_t at = stripped.find(" Bold"); at != core::string::npos)
        {
            stripped.erase(at, 5);
            strippedStyle |= kFontStyleBold;
        }
        if (size_t at = stripped.find(" Italic"); at != core::string::npos)
        {
            stripped.erase(at, 7);
            strippedStyle |= kFontStyleItalic;
        }
        if (stripped != name)
            if (FT_Face face = FindFaceForName(stripped, strippedStyle, code); face != nullptr)
                return face;
    }
    // Reached only when none of the font's own names has the character; the order of the list
    // decides which family wins.
    for (const core::string& name : GetOSFallbackFontNames())
        if (FT_Face face = FindFaceForName(name, style, code); face != nullptr)
            return face;
    return nullptr;
}

void FontImpl::CloseFaces()
{
    for (auto& [key, face] : m_Faces)
        if (face != nullptr)
            FT_Done_Face(face);
    m_Faces.clear();
}

void FontImpl::LoadFontFromMemory()
{
    FT_Library library = GetFreeTypeLibrary();
    // Runs only while no face is cached, so a repeated call does not open the data again. FreeType
    // reads from m_FontData without copying it, so the bytes must stay in place and unchanged
    // until CloseFaces.
    if (!m_FontData.empty() && m_Faces.empty())
    {
        FT_Face face = nullptr;
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
        const FT_Long size = static_cast<FT_Long>(m_FontData.size());
        if (library == nullptr || FT_New_Memory_Face(library, bytes, size, 0, &face) != 0)
        {
            ErrorString("Failed to load font from memory");
        }
        else
        {
            const core::string family = face->family_name != nullptr ? core::string(face->family_name) : core::string("Unreadeable font name.");
            // Putting the embedded family first makes FindFace try the font's own data before any
            // installed font.
            if (m_FontNames.empty() || m_FontNames.front() != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const uint32_t style = StyleOfFace(face);
            m_Faces[std::make_pair(family, style)] = face;
            // An embedded bold face is cached under (family, bold), so a plain request would miss
            // it and go to the installed fonts. A second face on the same bytes fills the plain
            // key; it is a separate FT_Face because CloseFaces releases each entry once.
            if (style != 0)
            {
                FT_Face plain = nullptr;
                if (FT_New_Memory_Face(library, bytes, size, 0, &plain) == 0)
                {
                    auto [it, inserted] = m_Faces.try_emplace(std::make_pair(family, 0u), plain);
                    if (!inserted)
                        FT_Done_Face(plain);
                }
            }
        }
    }
    // A nonzero ascent means the metrics are already known, and they are kept.
    if (m_Ascent != 0)
        return;
    float ascent = 0;
    float lineSpacing = 0;
    // Evaluation stops at the first list with a usable face: the font's own names, then the
    // fallback names. The built-in font's stored values are the last resort.
    if (GetMetricsFromFaces(m_FontNames, m_Owner.m_FontSize, ascent, lineSpacing) ||
        GetMetricsFromFaces(GetOSFallbackFontNames(), m_Owner.m_FontSize, ascent, lineSpacing))
    {
        m_Ascent = ascent;
        m_Owner.m_LineSpacing = lineSpacing;
        return;
    }
    if (Font* fallback = GetDefaultFont(); fallback != nullptr && fallback != &m_Owner)
    {
        m_Ascent = fallback->GetImpl().m_Ascent;
        m_Owner.m_LineSpacing = fallback->m_LineSpacing;
    }
}

bool FontImpl::GetMetricsFromFaces(const std::vector<core::string>& names, int32_t pixelSize, float& ascent, float& lineSpacing)
{
    for (const core::string& name : names)
    {
        FT_Face face = GetFace(name, 0);
        if (face == nullptr)
            continue;
        // Width without height makes FreeType use the same value for both.
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(pixelSize), 0);
        const float ppem = static_cast<float>(face->size != nullptr ? face->size->metrics.y_ppem : 0);
        const float unitsPerEM = static_cast<float>(face->units_per_EM);
        // Design units become pixels: with 2048 units per em at 16 ppem, an ascender of 1536 gives
        // 12 and a height of 2304 gives 18.
        ascent = static_cast<float>(face->ascender) * ppem / unitsPerEM;
        lineSpacing = static_cast<float>(face->height) * ppem / unitsPerEM;
        return true;
    }
    return false;
}

// The returned pixels belong to the face's glyph slot or to the shared conversion bitmap, so they
// must be copied before the next glyph is rendered. Null does not always mean failure: a blank
// glyph such as a space returns null with its advance filled in.
const uint8_t* FontImpl::RenderGlyph(int32_t& width, int32_t& rows, int32_t& pitch, Rectf& vert, float& advance, uint32_t code,
                                     int32_t size, float scale, uint32_t style)
{
    width = rows = pitch = 0;
    vert = Rectf(0, 0, 0, 0);
    advance = 0;
    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr)
        return nullptr;
    if (size == 0)
        size = m_Owner.m_FontSize;
    FT_Face face = FindFace(style, code);
    // Borrows a face from the built-in font's cache; the check against m_Owner keeps that font
    // from searching itself twice.
    if (face == nullptr)
        if (Font* fallback = GetDefaultFont(); fallback != nullptr && fallback != &m_Owner)
            face = fallback->GetImpl().FindFace(style, code);
    if (face == nullptr)
        return nullptr;

    // Entries are 16.16 fixed point, so an xy of 0x4000 is a shear of 0.25: a point 8 pixels up
    // moves 2 to the right. The matrix is set even when it is the identity, because a cached face
    // keeps the transform of the previous glyph.
    FT_Matrix matrix = {0x10000, 0, 0, 0x10000};
    if ((style & kFontStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0)
        matrix.xy = 0x4000;
    FT_Set_Transform(face, &matrix, nullptr);

    // Sizes below a 64th of a pixel, or beyond what 26.6 points hold, give no
    // glyph (a scale of 0, a negative one, or NaN included).
    const double charSize = static_cast<double>(size) * static_cast<double>(scale) * 64.0;
    if (!(charSize >= 1.0) || charSize > 2147483647.0)
        return nullptr;
    // At 72 dpi one point is one pixel, so size 16 at scale 2 passes 2048 and renders at 32
    // pixels.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(charSize), 72, 72) != 0)
        return nullptr;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
    if (glyphIndex == 0)
        return nullptr;
    const int32_t loadFlags = GetFreeTypeLoadFlags(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // FreeType packs the render mode into bits 16 to 19 of the load flags. A glyph that loaded as
    // an embedded bitmap needs no rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((loadFlags >> 16) & 15)) != 0)
        return nullptr;

    float strength = 0;
    if ((style & kFontStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0)
    {
        // The thickening is in pixels, at least 1: size 110 at scale 1 gives 2, while size 16
        // gives 0.29 and is raised to 1.
        strength = static_cast<float>(size) * scale / 55.0f;
        if (strength < 1)
            strength = 1;
        const FT_Pos strength64 = static_cast<FT_Pos>(strength * 64);
        // The slot must own its buffer before it is changed in place.
        if (FT_GlyphSlot_Own_Bitmap(slot) == 0)
            FT_Bitmap_Embolden(library, &slot->bitmap, strength64, strength64);
    }

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        FT_Bitmap* converted = GetSharedConversionBitmap();
        if (FT_Bitmap_Convert(library, bitmap, converted, 4) != 0)
            return nullptr;
        // Conversion keeps the source's own levels in each byte, so they are stretched to 0..255:
        // a two-level bitmap turns 1 into 255, and a 16-level one turns 7 into 119.
        if (converted->num_grays != 256 && converted->num_grays > 1)
        {
            const uint32_t levels = converted->num_grays - 1u;
            const size_t count = static_cast<size_t>(converted->rows) * static_cast<size_t>(converted->pitch < 0 ? -converted->pitch : converted->pitch);
            for (size_t i = 0; i < count; ++i)
                converted->buffer[i] = static_cast<uint8_t>(converted->buffer[i] * 255u / levels);
        }
        bitmap = converted;
    }
    // Ensures that row y starts at buffer + y * pitch and holds width whole bytes.
    if (bitmap->pitch < 0 || static_cast<uint32_t>(bitmap->pitch) < bitmap->width)
        return nullptr;

    width = static_cast<int32_t>(bitmap->width);
    rows = static_cast<int32_t>(bitmap->rows);
    pitch = bitmap->pitch;
    // Dividing by scale brings the quad back to unscaled units, and the negative height runs down
    // from the top edge. Left 2, top 20, width 16 and 24 rows at scale 2 give (1, 10, 8, -12).
    // Emboldening enlarges the bitmap without moving bitmap_top, so strength is added to the top.
    vert = Rectf(static_cast<float>(slot->bitmap_left) / scale, (static_cast<float>(slot->bitmap_top) + strength) / scale,
                 static_cast<float>(width) / scale, -(static_cast<float>(rows) / scale));
    // horiAdvance is in 64ths of a pixel: 640 at scale 2 gives 5.
    advance = static_cast<float>(slot->metrics.horiAdvance) / 64.0f / scale;
    if (width == 0 || rows == 0 || bitmap->buffer == nullptr)
        return nullptr;
    return bitmap->buffer;
}
} // namespace TextRendering
