/*
 * Turns Metal source text into libraries and looks up their functions. CompileMetalLibrary first
 * lets MakeRemappedMetalSource add the remap defines, then compiles the result; GetMetalEntryPoint
 * takes functions from the library that comes back. Failures are printed and answered with a null
 * reference.
 */
#include "Runtime/GfxDevice/Metal/MetalLibrary.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalRenderStates.h"
#include "Runtime/Logging/LogAssert.h"

std::string MakeRemappedMetalSource(const char* source, size_t length, uint64_t remapKey)
{
    // This path takes exactly `length` bytes without looking for a terminator, so the caller must
    // leave the terminator out, as MetalFinalBlitter::Prepare does with its minus one.
    if (remapKey == kMetalNoFragmentRemap)
        return std::string(source != nullptr ? source : "", source != nullptr ? length : 0);
    int nibbles[16];
    // Lowest nibble first: a key ending in 0x21 gives nibbles[0] = 1 and nibbles[1] = 2.
    for (int i = 0; i < 16; ++i)
        nibbles[i] = static_cast<int>((remapKey >> (4 * i)) & 0xF);
    // Even with sixteen two-digit values the two lines need 91 characters and a terminator.
    char defines[160];
    std::snprintf(defines, sizeof(defines),
                  "#define XLT_REMAP_I {%d,%d,%d,%d,%d,%d,%d,%d}\n#define XLT_REMAP_O {%d,%d,%d,%d,%d,%d,%d,%d}", nibbles[0],
                  nibbles[1], nibbles[2], nibbles[3], nibbles[4], nibbles[5], nibbles[6], nibbles[7], nibbles[8], nibbles[9],
                  nibbles[10], nibbles[11], nibbles[12], nibbles[13], nibbles[14], nibbles[15]);
    // The source text runs to its terminator (or to its length, whichever
    // comes first).
    const size_t textLength = source != nullptr ? strnlen(source, length) : 0;
    std::string text(defines);
    text += '\n';
    text.append(source != nullptr ? source : "", textLength);
    return text;
}

mtl::Ref<mtl::Library> CompileMetalLibrary(mtl::Device& device, const char* source, size_t length, uint64_t remapKey)
{
    const std::string text = MakeRemappedMetalSource(source, length, remapKey);
    mtl::CompileOptions options;
    options.fastMathEnabled = text.find("VELTO_DISABLE_FASTMATH") == std::string::npos;
    std::string error;
    mtl::Ref<mtl::Library> library = device.newLibrary(text, options, &error);
    // A library can come with warnings, so text in `error` is printed even on success and the
    // library is still returned.
    if (!library || !error.empty())
    {
        // The platform's report has a description and a failure reason; the
        // memory-backed device gives the description only.
        PrintConsole("%s\n%s\n\n", error.empty() ? "<unknown>" : error.c_str(), "");
        PrintMultilineToConsole(text.c_str(), static_cast<int>(text.size()));
    }
    return library;
}

mtl::Ref<mtl::Function> GetMetalEntryPoint(mtl::Library& library, const char* name)
{
    mtl::Ref<mtl::Function> function = library.newFunction(name != nullptr ? name : "");
    if (!function)
        PrintConsole("Metal: Failed to get shader entry point '%s'\n", name != nullptr ? name : "");
    return function;
}
