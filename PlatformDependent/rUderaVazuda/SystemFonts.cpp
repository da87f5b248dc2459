/*
 * Answers font queries from fontconfig patterns and offers them to the text rendering module as
 * entries in its service table. A query for one family and a query for the whole list both reduce
 * each face to a SystemFontInfo through GetSystemFontInfo, and small adapters then copy those
 * records into the module's own type. No state is kept here: fontconfig holds the current
 * configuration, which a query loads when none is present.
 */
#include "PlatformDependent/rUderaVazuda/SystemFonts.h"

#include <algorithm>
#include <cstring>

#include <fontconfig/fontconfig.h>

#include "Modules/TextRendering/TextRenderingServices.h"
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"

namespace
{
// Font files longer than this cannot be handed on: the platform's path buffer
// is 256 bytes with its terminator.
constexpr size_t kMaxSystemFontPathLength = 255;

// Reads only value 0 of the attribute. The returned pointer belongs to the pattern, so it is not
// freed here and must not be kept past the pattern.
core::string SystemFontFirstString(const FcPattern* face, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(face, object, 0, &value) != FcResultMatch || value == nullptr)
        return core::string();
    return core::string(reinterpret_cast<const char*>(value));
}

// Tries every family name of the face, because a face can list several, such as localized ones.
// Only ASCII letters ignore case: "arial" matches "Arial", while other bytes must be equal.
bool SystemFontFamilyNamed(const FcPattern* face, const core::string& familyName)
{
    FcChar8* value = nullptr;
    for (int index = 0; FcPatternGetString(face, FC_FAMILY, index, &value) == FcResultMatch; ++index)
    {
        const char* family = reinterpret_cast<const char*>(value);
        // Equal lengths are checked first because std::equal reads as many bytes from family as
        // familyName holds.
        if (family != nullptr && std::strlen(family) == familyName.size()
            && std::equal(familyName.begin(), familyName.end(), family, [](char a, char b) {
                   const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
                   return lower(a) == lower(b);
               }))
            return true;
    }
    return false;
}
}

SystemFontInfo GetSystemFontInfo(const FcPattern* face)
{
    SystemFontInfo info;
    if (face == nullptr)
        return info;
    info.fontName = SystemFontFirstString(face, FC_POSTSCRIPT_NAME);
    info.familyName = SystemFontFirstString(face, FC_FAMILY);
    info.styleName = SystemFontFirstString(face, FC_STYLE);
    info.path = SystemFontFirstString(face, FC_FILE);
    // A path of 255 bytes is kept; one of 256 is dropped whole, since a shortened path would name
    // another file.
    if (info.path.size() > kMaxSystemFontPathLength)
        info.path.clear();
    int weight = 0;
    // A weight stored as a range, as variable fonts have, does not read as an integer and leaves
    // bold false.
    if (FcPatternGetInteger(face, FC_WEIGHT, 0, &weight) == FcResultMatch)
        info.bold = weight >= FC_WEIGHT_BOLD;
    int slant = 0;
    if (FcPatternGetInteger(face, FC_SLANT, 0, &slant) == FcResultMatch)
        info.italic = slant != FC_SLANT_ROMAN;
    return info;
}

SystemFontInfo FindSystemFont(const core::string& familyName, bool bold, bool italic)
{
    SystemFontInfo info;
    if (familyName.empty())
        return info;
    FcPattern* request = FcPatternCreate();
    if (request == nullptr)
        return info;
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
    FcPatternAddInteger(request, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(request, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must run before FcFontMatch: the first applies the configuration's rules,
    // the second fills in what the request leaves unset.
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    // FcFontMatch answers with some face even for an unknown family, so the family is compared
    // with the caller's name, not with the substituted request. An alias such as "sans-serif"
    // therefore normally yields an empty record.
    if (match != nullptr && result == FcResultMatch && SystemFontFamilyNamed(match, familyName))
        info = GetSystemFontInfo(match);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(request);
    return info;
}

std::vector<SystemFontInfo> GetAllSystemFonts()
{
    std::vector<SystemFontInfo> fonts;
    FcPattern* any = FcPatternCreate();
    // The empty pattern matches every face, and the object set limits which attributes come back.
    // An attribute GetSystemFontInfo reads must be listed here or it will be missing from each
    // record.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FILE, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* faces = (any != nullptr && objects != nullptr) ? FcFontList(nullptr, any, objects) : nullptr;
    if (faces != nullptr)
    {
        fonts.reserve(size_t(faces->nfont));
        for (int index = 0; index < faces->nfont; ++index)
            fonts.push_back(GetSystemFontInfo(faces->fonts[index]));
        // The set owns its patterns, so the records are filled before it is destroyed.
        FcFontSetDestroy(faces);
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (any != nullptr)
        FcPatternDestroy(any);
    // Byte order puts "Zapf" before "arial". Faces with equal family and PostScript names keep
    // fontconfig's order.
    std::stable_sort(fonts.begin(), fonts.end(), [](const SystemFontInfo& a, const SystemFontInfo& b) {
        const int family = std::strcmp(a.familyName.c_str(), b.familyName.c_str());
        if (family != 0)
            return family < 0;
        return std::strcmp(a.fontName.c_str(), b.fontName.c_str()) < 0;
    });
    return fonts;
}

namespace
{
TextRendering::InstalledFontInfo ToInstalledFontInfo(const SystemFontInfo& info)
{
    TextRendering::InstalledFontInfo installed;
    installed.fontName = info.fontName;
    installed.familyName = info.familyName;
    installed.styleName = info.styleName;
    installed.path = info.path;
    installed.bold = info.bold;
    installed.italic = info.italic;
    return installed;
}

TextRendering::InstalledFontInfo FindInstalledFont(const core::string& familyName, bool bold, bool italic)
{
    return ToInstalledFontInfo(FindSystemFont(familyName, bold, italic));
}

std::vector<TextRendering::InstalledFontInfo> GetInstalledFonts()
{
    std::vector<TextRendering::InstalledFontInfo> fonts;
    for (const SystemFontInfo& info : GetAllSystemFonts())
        fonts.push_back(ToInstalledFontInfo(info));
    return fonts;
}
} // namespace

void InstallSystemFontServices()
{
    // Starting from the current table keeps the entries that are not replaced below.
    TextRendering::TextRenderingServices services = TextRendering::GetTextRenderingServices();
    services.findInstalledFont = &FindInstalledFont;
    services.getInstalledFonts = &GetInstalledFonts;
    services.preferredLanguageFallbackFonts = &GetSystemFontFallbackList;
    Seam<TextRendering::TextRenderingServices>::Install(&services);
}

void ReleaseSystemFontConfiguration()
{
    // The queries above destroy their patterns and sets before returning, so none of theirs is
    // still in use here.
    FcFini();
}
