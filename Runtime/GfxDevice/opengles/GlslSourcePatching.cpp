/*
 * Edits GLSL source text ahead of compilation, either by inserting a define line or by overwriting
 * characters in place. Inserted defines go in after the leading run of white space, comments and
 * "#" lines, so a "#version" line stays ahead of them. The in-place edits keep the length, so
 * positions found earlier remain usable. The instancing helpers form a chain: offsets are found in
 * a text, a size is padded to the token's length, and it is written over those offsets. That has
 * to happen before a define is inserted, because an insert shifts the text behind it.
 */
#include "Runtime/GfxDevice/opengles/GlslSourcePatching.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

const char kGlslAdrenoES3Define[] = "#define VELTO_ADRENO_ES3 1\n";
const char kGlslStripTransposeDefine[] = "#define VELTO_GLSL_STRIP_TRANSPOSE\n";
const char kInstancingArraySizePlaceholder[] = "VELTO_RUNTIME_INSTANCING_ARRAY_SIZE";
// The extra one is the terminator: the token has 35 characters and the array 36. Searches and
// padding use the header's constant, so the two have to change together.
static_assert(sizeof(kInstancingArraySizePlaceholder) == kInstancingArraySizePlaceholderLength + 1);

namespace
{
bool IsGlslSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsAt(std::string_view text, size_t at, std::string_view what)
{
    // The size tests run first because the subtraction would wrap around for a position past the
    // end.
    return text.size() >= at && text.size() - at >= what.size() && text.compare(at, what.size(), what) == 0;
}

// The position after a "/*" comment that starts at `at` (the text's end when
// it never closes).
size_t SkipGlslBlockComment(std::string_view text, size_t at)
{
    const size_t close = text.find("*/", at + 2);
    return close == std::string_view::npos ? text.size() : close + 2;
}

bool IsGlslLineEnd(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}

// Overwrites the text at `at` with `with` (never past the end).
void OverwriteGlsl(core::string& text, size_t at, std::string_view with)
{
    // A replacement that does not fit is dropped whole, not cut short.
    if (at <= text.size() && text.size() - at >= with.size())
        std::memcpy(text.data() + at, with.data(), with.size());
}
} // namespace

size_t GlslPreambleLength(std::string_view text)
{
    size_t at = 0;
    while (at < text.size())
    {
        if (IsGlslSpace(text[at]))
        {
            ++at;
            continue;
        }
        if (text[at] == '#' || StartsAt(text, at, "//"))
        {
            const bool directive = text[at] == '#';
            // The line break is left to the white-space branch of the outer loop. A '\0' also
            // stops this loop, but it is not white space, so the preamble ends there. For
            // "#version 300 es\nvoid main()" the length is 16, just past the break.
            while (at < text.size() && !IsGlslLineEnd(text[at]))
            {
                // A block comment opened in a directive may span line breaks, which then do not
                // end the directive. After "//" the same characters mean nothing and are stepped
                // over.
                if (directive && StartsAt(text, at, "/*"))
                    at = SkipGlslBlockComment(text, at);
                else
                    ++at;
            }
            continue;
        }
        if (StartsAt(text, at, "/*"))
        {
            at = SkipGlslBlockComment(text, at);
            continue;
        }
        break;
    }
    return at;
}

void SplitGlslPreamble(const core::string& text, core::string& preamble, core::string& rest)
{
    // The preamble is assigned before the rest is read from the text, so it must not be the same
    // string object as the text.
    const size_t length = GlslPreambleLength(text);
    preamble.assign(text.data(), length);
    rest.assign(text.data() + length, text.size() - length);
}

core::string InsertGlslDefine(const core::string& text, const char* defineLine)
{
    const size_t length = GlslPreambleLength(text);
    core::string result(text.get_memory_label());
    // A null define line counts as an empty one and gives back an unchanged copy.
    const size_t defineLength = defineLine != nullptr ? std::strlen(defineLine) : 0;
    result.reserve(text.size() + defineLength);
    result.append(text.data(), length);
    result.append(defineLine != nullptr ? defineLine : "", defineLength);
    result.append(text.data() + length, text.size() - length);
    return result;
}

core::string PatchVertexSource(const core::string& text, const GLCapsSection& gl)
{
    core::string result = text;
    if (gl.glslAdrenoES3Define)
        result = InsertGlslDefine(result, kGlslAdrenoES3Define);
    // The preamble is measured again and now includes a define inserted above, so this one lands
    // behind it.
    if (gl.glslStripTransposes)
        result = InsertGlslDefine(result, kGlslStripTransposeDefine);
    if (!gl.hasVertexTextureFetch && gl.isNVIDIA)
    {
        const size_t external = result.find(std::string_view("GL_OES_EGL_image_external"));
        if (external != core::string::npos)
        {
            // Searching backwards from the extension's name finds the directive nearest in front
            // of it.
            const size_t extension = result.rfind(std::string_view("#extension"), external);
            if (extension != core::string::npos)
            {
                // The line break stays, so later lines keep their numbers in driver messages.
                // Without a break, everything from the directive on is erased.
                const size_t lineEnd = result.find('\n', extension);
                result.erase(extension, lineEnd == core::string::npos ? core::string::npos : lineEnd - extension);
            }
        }
    }
    return result;
}

core::string PatchFragmentSourceText(const core::string& text, const GLCapsSection& gl, bool cubeLodWorkaround, bool secondAttempt)
{
    core::string result = text;
    if (gl.glslAdrenoES3Define)
        result = InsertGlslDefine(result, kGlslAdrenoES3Define);
    if (secondAttempt)
    {
        const size_t at = result.find(std::string_view("#ifdef GL_FRAGMENT_PRECISION_HIGH"));
        // The blanks bring the replacement to the 33 characters of the directive it covers. The
        // condition still opens a block, so its "#else" or "#endif" keeps its partner.
        if (at != core::string::npos)
            OverwriteGlsl(result, at, "#if 1                            ");
    }
    if (cubeLodWorkaround &&
        (result.find(std::string_view("textureCubeLodEXT")) != core::string::npos ||
         result.find(std::string_view("textureCubeGradEXT")) != core::string::npos))
    {
        PrintConsole("textureCubeLodEXT or textureCubeGradEXT usage detected.\n");
        PrintConsole("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n");
        PrintConsole("replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a workaround.\n");
        const std::string_view call = "textureCube";
        for (size_t at = result.find(call); at != core::string::npos; at = result.find(call, at + call.size()))
        {
            const std::string_view view = result;
            // The name's first part has 11 characters and "Lod" three more, so the blanks start at
            // 14 and cover "EXT". The call becomes "textureCubeLod   (", which is valid because
            // GLSL allows white space before the parenthesis.
            if (StartsAt(view, at + call.size(), "LodEXT"))
                OverwriteGlsl(result, at + call.size() + 3, "   ");
            else if (StartsAt(view, at + call.size(), "GradEXT"))
                OverwriteGlsl(result, at + call.size() + 4, "ARB");
        }
    }
    if (gl.glslES2DynamicIndexing)
    {
        const std::string_view define = "#define VELTO_DYNAMIC_INDEX_ES2 0";
        const size_t at = result.find(define);
        // The last character of the match is the 0, so one character turns the switch on.
        if (at != core::string::npos)
            result[at + define.size() - 1] = '1';
    }
    if (gl.glslStripTransposes)
        result = InsertGlslDefine(result, kGlslStripTransposeDefine);
    return result;
}

GLuint PatchFragmentSource(GLApi& api, const core::string& text, bool cubeLodWorkaround, bool secondAttempt)
{
    const core::string patched = PatchFragmentSourceText(text, api.GetCaps().gles, cubeLodWorkaround, secondAttempt);
    return api.CreateShader(4, patched.c_str());
}

bool FindInstancingPlaceholders(const core::string& text, dynamic_array<uint64_t>& offsets)
{
    offsets.clear();
    const std::string_view token(kInstancingArraySizePlaceholder, kInstancingArraySizePlaceholderLength);
    int seen = 0;
    for (size_t at = text.find(token); at != core::string::npos; at = text.find(token, at + token.size()))
    {
        // With the token at 10, 80, 200 and 300, the offsets become 200 and 300. With one or two
        // occurrences they stay empty, yet the answer is still true.
        if (++seen > 2)
            offsets.push_back(at);
    }
    return seen > 0;
}

core::string FormatInstancingArraySize(int32_t size)
{
    core::string padded = Format("%d", size);
    // A size of 64 becomes "64" and 33 blanks, which GLSL ignores between the digits and whatever
    // follows the token.
    padded.resize(kInstancingArraySizePlaceholderLength, ' ');
    return padded;
}

void ApplyInstancingArraySize(core::string& text, const dynamic_array<uint64_t>& offsets, const core::string& paddedSize)
{
    const std::string_view with(paddedSize.c_str(), std::min(paddedSize.size(), kInstancingArraySizePlaceholderLength));
    for (uint64_t offset : offsets)
        OverwriteGlsl(text, static_cast<size_t>(offset), with);
}
