#pragma once

#include <vector>

#include "Runtime/Utilities/CoreString.h"

typedef struct _FcPattern FcPattern;

// The installed font faces the font system falls back to, with the file each
// face lives in. Answers come from fontconfig's current configuration (the
// process default unless the caller made another one current). No errors are
// reported: a missing attribute is an empty string, a failed match an empty
// record. Thread of the caller.
struct SystemFontInfo
{
    core::string fontName;   // PostScript name
    core::string familyName; // first family name
    core::string styleName;  // first style name
    core::string path;       // the face's file, empty when longer than 255 bytes
    bool bold = false;
    bool italic = false;
};

// Reads a face's attributes: bold is a weight at or above bold, italic any
// slant other than roman.
SystemFontInfo GetSystemFontInfo(const FcPattern* face);

// The face of the family closest to the requested style. The family is the
// only attribute that must match: a family that lacks the style still answers
// with the face chosen in its place, while fontconfig's fallback to another
// family is no match.
SystemFontInfo FindSystemFont(const core::string& familyName, bool bold, bool italic);

// Every face: families in byte order of their first family name, the faces of
// a family in byte order of their PostScript name.
std::vector<SystemFontInfo> GetAllSystemFonts();

// Hands the font system these queries and the platform's fallback family
// names (GetSystemFontFallbackList); its other services stay as they are.
void InstallSystemFontServices();

// Lets go of fontconfig's current configuration and its caches (the next
// query loads the process default again). For programs that query once.
void ReleaseSystemFontConfiguration();
