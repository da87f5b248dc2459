// Fuzz target of the GLSL text functions.
//
// Input: one flags byte, then a GLSL text. The text goes through the stage
// split (every stage name, with remainder), the structure-name split, the
// preamble split and define insert, the vertex and fragment patches under the
// flags, and the instancing placeholder scan and replacement; each result's
// length is checked against what the rules allow. Setting
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GlslShaderSections.h"
#include "Runtime/GfxDevice/opengles/GlslSourcePatching.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
// Builds the layout that LLVMFuzzerTestOneInput reads, flags first and text after. The length
// comes from strlen, so the literal's closing zero is not part of the seed.
std::vector<uint8_t> GlslSeed(uint8_t flags, const char* text)
{
    return FuzzSeedWithLeadingByte(flags, std::vector<uint8_t>(text, text + std::strlen(text)));
}

void WriteGlslTextSeeds(const char* folder)
{
    WriteFuzzSeed(folder, "stages", GlslSeed(0x00, "#version 300 es\n/* c */\nshared;\n#ifdef VERTEX\n#if A\nv;\n#endif\n#endif\n"
                                                   "#ifdef VERTEXLIGHT_ON\nl;\n#endif\n#ifdef FRAGMENT\nf;\n#endif\n"));
    // 0xFF sets every flag bit, so this seed starts with all the patch options on and an
    // instancing array size of 255 - 128 = 127.
    WriteFuzzSeed(folder, "patches", GlslSeed(0xFF, "#ifdef GL_FRAGMENT_PRECISION_HIGH\n#define VELTO_DYNAMIC_INDEX_ES2 0\n"
                                                    "#extension GL_OES_EGL_image_external : require\ntextureCubeLodEXT textureCubeGradEXT\n"));
    WriteFuzzSeed(folder, "structs", GlslSeed(0x01, "lights[2].color"));
    WriteFuzzSeed(folder, "placeholders", GlslSeed(0x02, "VELTO_RUNTIME_INSTANCING_ARRAY_SIZE VELTO_RUNTIME_INSTANCING_ARRAY_SIZE "
                                                         "VELTO_RUNTIME_INSTANCING_ARRAY_SIZE"));
}

void CheckGlsl(bool condition)
{
    // Unlike assert, this also stops a build with NDEBUG defined; libFuzzer reports the abort as a
    // crash of the current input.
    if (!condition)
        std::abort();
}

bool QuietGlslFuzzConsole(void*, const char*, va_list)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteFuzzSeedsAndExitWhenAsked(&WriteGlslTextSeeds);
    SetConsoleHook(&QuietGlslFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no flags byte, and size - 1 below would wrap round to a huge length.
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const core::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    core::string rest = text;
    size_t taken = 0;
    // Each stage is cut from what the stages before it left, so no byte can count towards two
    // sections and the sum checked after the loop stays within the input.
    for (const char* stage : {"VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN"})
    {
        core::string remainder;
        const core::string section = ExtractShaderSection(stage, rest, &remainder);
        CheckGlsl(section.size() + remainder.size() <= rest.size());
        // A stage that is not found has to leave the text at its full length.
        CheckGlsl(!section.empty() || remainder.size() == rest.size());
        taken += section.size();
        rest = remainder;
    }
    CheckGlsl(taken + rest.size() <= text.size());

    core::string structName, memberName, error;
    int32_t element = 0;
    // Strictly shorter, because a split loses at least the separator: "lights[2].color" has 15
    // characters, of which "lights" and "color" keep 11.
    if (SplitStructParameterName(text, structName, memberName, element, error) && error.empty())
        CheckGlsl(structName.size() + memberName.size() < text.size());

    core::string preamble, body;
    SplitGlslPreamble(text, preamble, body);
    CheckGlsl(preamble.size() + body.size() == text.size());
    CheckGlsl(InsertGlslDefine(text, kGlslAdrenoES3Define).size() == text.size() + std::strlen(kGlslAdrenoES3Define));

    // Bits 0x01 to 0x10 choose the caps, 0x20 and 0x40 go straight to the fragment patch, and 0x80
    // only influences the array size further down.
    GLCapsSection gl;
    gl.glslAdrenoES3Define = (flags & 0x01) != 0;
    gl.glslStripTransposes = (flags & 0x02) != 0;
    gl.glslES2DynamicIndexing = (flags & 0x04) != 0;
    gl.isNVIDIA = (flags & 0x08) != 0;
    gl.hasVertexTextureFetch = (flags & 0x10) != 0;
    const size_t inserts = (gl.glslAdrenoES3Define ? std::strlen(kGlslAdrenoES3Define) : 0) +
                           (gl.glslStripTransposes ? std::strlen(kGlslStripTransposeDefine) : 0);
    // Apart from the inserted defines, the fragment patch has to replace text at equal length,
    // while the vertex patch may also shorten it.
    CheckGlsl(PatchFragmentSourceText(text, gl, (flags & 0x20) != 0, (flags & 0x40) != 0).size() == text.size() + inserts);
    CheckGlsl(PatchVertexSource(text, gl).size() <= text.size() + inserts);

    dynamic_array<uint64_t> offsets;
    FindInstancingPlaceholders(text, offsets);
    core::string replaced = text;
    // The flags give sizes from -128 to 127, so zero and negative ones are tried as well. The
    // offsets were found in the unreplaced text and stay right only while each replacement is as
    // long as its placeholder.
    ApplyInstancingArraySize(replaced, offsets, FormatInstancingArraySize(static_cast<int32_t>(flags) - 128));
    CheckGlsl(replaced.size() == text.size());
    return 0;
}
