/*
 * Runs two text helpers for GLSL sources over tables of inputs and expected results. One cuts the
 * #ifdef blocks of a named stage out of a source and hands back the block contents and the
 * remaining text. The other splits a parameter name such as lights[12].color into struct, member
 * and index, and reports malformed names through an error string.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GlslShaderSections.h"

namespace
{
// One source with its two expected outputs: the joined contents of the matching blocks, and the
// text left once those blocks are gone.
struct SectionCase
{
    const char* what;
    const char* name;
    const char* source;
    const char* section;
    const char* remainder;
};

// The character that ends the stage name stays in the section, which is why most expected sections
// start with a line break. The #ifdef marker, the closing #endif and one line break after it
// appear in neither output. Nested #if and #ifdef lines each need their own #endif before the
// section can close.
const SectionCase kSectionCases[] = {
    {"one stage between shared code", "VERTEX", "shared\n#ifdef VERTEX\nv();\n#endif\ntail\n", "\nv();\n", "shared\ntail\n"},
    {"a longer name that starts with the section's is not the section", "VERTEX",
     "#ifdef VERTEXLIGHT_ON\nlit();\n#endif\n#ifdef VERTEX\nv();\n#endif\n", "\nv();\n", "#ifdef VERTEXLIGHT_ON\nlit();\n#endif\n"},
    {"a tab or a carriage return ends the name", "FRAGMENT", "#ifdef FRAGMENT\tf();\n#endif\n#ifdef FRAGMENT\rg();#endif", "\tf();\n\rg();", ""},
    {"a nested #if block stays inside its section", "VERTEX", "#ifdef VERTEX\n#if A\na();\n#ifdef B\nb();\n#endif\n#endif\nv();\n#endif\nrest",
     "\n#if A\na();\n#ifdef B\nb();\n#endif\n#endif\nv();\n", "rest"},
    {"two sections of one name are both taken", "FRAGMENT", "a\n#ifdef FRAGMENT\nf1\n#endif\nb\n#ifdef FRAGMENT\nf2\n#endif\nc", "\nf1\n\nf2\n",
     "a\nb\nc"},
    {"a source without the section keeps everything", "GEOMETRY", "#ifdef VERTEX\nv\n#endif\n", "", "#ifdef VERTEX\nv\n#endif\n"},
    {"a section without #endif ends the search and is not taken", "VERTEX", "x\n#ifdef VERTEX\nv\n#endif\ny\n#ifdef VERTEX\nw\n", "\nv\n",
     "x\ny\n#ifdef VERTEX\nw\n"},
    {"an unclosed first section leaves the whole source", "VERTEX", "#ifdef VERTEX\nv\n#if 1\n#endif\n", "", "#ifdef VERTEX\nv\n#if 1\n#endif\n"},
    {"the marker at the very end is no section", "HULL", "code #ifdef HULL", "", "code #ifdef HULL"},
    {"#endif at the very end of the source", "DOMAIN", "#ifdef DOMAIN d #endif", " d ", ""},
};

TEST(GlslShaderSectionsTest, ExtractShaderSectionCutsOutEveryBlockOfTheStage)
{
    for (const SectionCase& c : kSectionCases)
    {
        SCOPED_TRACE(c.what);
        // The source gets the temporary memory label on purpose: the section returned below must
        // carry the same label.
        const core::string source(c.source, kMemTempAlloc);
        core::string remainder;
        const core::string section = ExtractShaderSection(c.name, source, &remainder);
        EXPECT_EQ(std::string_view(section), c.section);
        EXPECT_EQ(std::string_view(remainder), c.remainder);
        EXPECT_EQ(section.get_memory_label().identifier, kMemTempAlloc.identifier);
        // The remainder argument can be left out, and the section must come out the same.
        EXPECT_EQ(std::string_view(ExtractShaderSection(c.name, source)), c.section);
    }
}

// The whole source is one section here, so nothing remains. The old text must be replaced by an
// empty string, not kept or appended to.
TEST(GlslShaderSectionsTest, ExtractShaderSectionClearsAPreviousRemainder)
{
    core::string remainder("old text");
    ExtractShaderSection("VERTEX", core::string("#ifdef VERTEX\nv\n#endif\n"), &remainder);
    EXPECT_EQ(std::string_view(remainder), "");
}

// The isMember field is the expected return value. It is also true for malformed member names, so
// a caller has to look at the error string to tell success from failure.
struct SplitCase
{
    const char* name;
    bool isMember;
    const char* structName;
    const char* memberName;
    int32_t index;
    const char* error;
};

// A dot makes a name a member, so colors[0] alone is not one. Without brackets the index is 0.
// Leading digits are enough, so 3abc gives 3, but an empty index, a letter or 00 is an error. A
// failed split leaves both names empty and the index at -1.
const SplitCase kSplitCases[] = {
    {"lights[0].color", true, "lights", "color", 0, ""},
    {"lights[12].color", true, "lights", "color", 12, ""},
    {"lights[x].color", true, "", "", -1, "array index of struct parameter 'lights[x].color' cannot be recognized"},
    {"lights[].color", true, "", "", -1, "array index of struct parameter 'lights[].color' cannot be recognized"},
    {"lights[00].color", true, "", "", -1, "array index of struct parameter 'lights[00].color' cannot be recognized"},
    {"lights[3abc].color", true, "lights", "color", 3, ""},
    {"a[0].b[1].c", true, "", "", -1, "struct parameter 'a[0].b[1].c' has nested arrays"},
    {"InstanceDataArray.color", true, "InstanceDataArray", "color", 0, ""},
    {"color", false, "", "", -1, ""},
    {"colors[0]", false, "", "", -1, ""},
};

TEST(GlslShaderSectionsTest, SplitStructParameterNameSplitsMembersAndReportsMalformedNames)
{
    for (const SplitCase& c : kSplitCases)
    {
        SCOPED_TRACE(c.name);
        // Fresh outputs for each case, so nothing left over from an earlier name can satisfy a
        // check.
        core::string structName, memberName, error;
        int32_t index = -1;
        EXPECT_EQ(SplitStructParameterName(core::string(c.name), structName, memberName, index, error), c.isMember);
        EXPECT_EQ(std::string_view(structName), c.structName);
        EXPECT_EQ(std::string_view(memberName), c.memberName);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(std::string_view(error), c.error);
    }
}
} // namespace
