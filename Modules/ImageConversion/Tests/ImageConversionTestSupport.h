#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/Tests/ScriptingManagerTestSupport.h"

// The image conversion tests' world: the bridge's test environment with the
// texture classes and every engine internal call registered, a scripting
// manager with its common classes, and a recording device whose caps sample
// the HDR formats. Textures made here are destroyed when the test ends.
class ImageConversionTest : public scriptingtest::ScriptingManagerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A texture of the size and format whose bytes count up from `seed`.
    Texture2D& MakeTexture(int width, int height, TextureFormat format, uint8_t seed = 1, const char* name = "Tex");
    // A texture that was never given pixels.
    Texture2D& MakeEmptyTexture(const char* name = "Empty");
    // The texture's managed object (an engine object of the test assemblies).
    ScriptingObjectRef Wrap(Texture2D& texture);
    void Destroy(Texture2D& texture);

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<Texture2D*> m_Textures;
};

// "Class: message" of the managed exception the call raised; empty when it
// raised nothing.
template <class F> std::string RaisedByCall(F&& call)
{
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        return std::string(GetScriptingClassName(e.GetException()->GetClass())) + ": " +
               scriptingtest::Utf8(e.GetException()->GetMessage().Get());
    }
    return "";
}

// The bytes of a managed byte array; empty for null.
std::vector<uint8_t> ManagedBytes(const ScriptingArrayRef& array);

// The native function registered under the exact text, checked against the
// kinds of F; null when none is.
const void* FindRegisteredCall(const char* name, const char* kinds);

// A decoded picture: rows top first, `channels` bytes a pixel.
struct DecodedPicture
{
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

// libpng's own reading, expanded to 8-bit RGB or RGBA; false when it refuses.
bool ReadPngForTests(const std::vector<uint8_t>& file, bool withAlpha, DecodedPicture& picture);
// The colour type and bit depth of a PNG's header; the first IDAT's first two
// bytes (the zlib stream header).
struct PngLayoutForTests
{
    int colorType = -1;
    int bitDepth = -1;
    uint8_t zlibHeader[2] = {};
};
bool ReadPngLayoutForTests(const std::vector<uint8_t>& file, PngLayoutForTests& layout);
// libjpeg-turbo's own reading into the file's components; false when it
// refuses.
bool ReadJpegForTests(const std::vector<uint8_t>& file, DecodedPicture& picture);
