/*
 * Checks that textures and raw pixel buffers are encoded correctly to PNG, TGA, JPG and EXR, and
 * that unsuitable input is refused with the right log message or exception. Fixture tests build a
 * small texture, then encode it either directly through ImageConversion::EncodeTexture or through
 * native function pointers looked up in the internal call registry, the route a script takes. The
 * results are decoded again, or compared byte by byte, against the stored pixels, which start with
 * the bottom row. The remaining tests call single writers or EncodeImage8Bit without a texture, to
 * reach cases such as a library error or the first buffer reserve.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <tinyexr.h>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Modules/ImageConversion/ImageConversion.bindings.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ImageConversion/Tests/ImageConversionTestSupport.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Math/Half.h"

// The argument returns as the ending of the velto_module_calls_ namespace that the manifest test
// queries, so the two names have to change together.
VELTO_MODULE_INTERNAL_CALLS(VeltoImageConversion)

namespace
{
using EncodingToPNGCall = ScriptingArrayRef(ScriptingObjectPtr);
using EncodingToJPGCall = ScriptingArrayRef(ScriptingObjectPtr, int32_t);

// Fixture that fetches the two script entry points by their registered names instead of calling
// the natives directly, so a missing registration or a changed signature fails the tests too.
class ImageEncodingTest : public ImageConversionTest
{
protected:
    // The base fixture is set up before the lookups. A failed ASSERT here is fatal, and gtest then
    // skips the test body, so tests can call both pointers without checking for null.
    void SetUp() override
    {
        ImageConversionTest::SetUp();
        // The alias supplies both the signature string used in the lookup and the type the pointer
        // is cast to. The cast itself checks nothing, so the alias must keep matching the native
        // function.
        m_EncodeToPNG = reinterpret_cast<EncodingToPNGCall*>(const_cast<void*>(FindRegisteredCall(
            "VeltoEngine.ImageConversion::EncodeToPNG", managed::InternalCallKinds<EncodingToPNGCall>::Get().c_str())));
        m_EncodeToJPG = reinterpret_cast<EncodingToJPGCall*>(const_cast<void*>(FindRegisteredCall(
            "VeltoEngine.ImageConversion::EncodeToJPG", managed::InternalCallKinds<EncodingToJPGCall>::Get().c_str())));
        ASSERT_NE(m_EncodeToPNG, nullptr);
        ASSERT_NE(m_EncodeToJPG, nullptr);
    }

    EncodingToPNGCall* m_EncodeToPNG = nullptr;
    EncodingToJPGCall* m_EncodeToJPG = nullptr;
};

// These texts are compared whole with the logged message, so a change of wording or punctuation in
// the encoder has to be repeated here.
constexpr const char* kEncodingCompressedMessage =
    "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.";
constexpr const char* kEncodingNoImageMessage = "Unable to retrieve image reference";
constexpr const char* kEncodingNotHDRMessage = "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.";
constexpr const char* kEncodingUnknownMessage = "Failed to encode to <Unknown 'TextureEncodeFormat' value>";

// How a refusal case reaches the encoder.
enum class EncodingPath
{
    // Only this path reads the encodeFormat of a case; the script paths fix the format by the call
    // they make, which is why their table rows hold 0.
    kDirect,
    kScriptPNG,
    kScriptJPG,
};

// Runs each row through its path and expects either a successful encode with an empty log, or a
// failed encode with exactly one error record.
TEST_F(ImageEncodingTest, RefusalsOfTheEncoderAndBothScriptCalls)
{
    struct Case
    {
        const char* name;
        TextureFormat format; // kTexFormatNone: a texture without pixels
        EncodingPath path;
        // An int rather than the enum, so that the table can hold values such as 4 and -1, which
        // are expected to give the unknown format message.
        int encodeFormat;
        const char* message; // null: encodes without a message
        // True when the record must carry the texture's instance ID, false when it must carry 0.
        // It is not looked at when message is null.
        bool withContext;
    };
    const Case cases[] = {
        {"DXT5 direct", kTexFormatDXT5, EncodingPath::kDirect, kTextureEncodePNG, kEncodingCompressedMessage, true},
        {"DXT5 PNG call", kTexFormatDXT5, EncodingPath::kScriptPNG, 0, kEncodingCompressedMessage, true},
        {"DXT5 JPG call", kTexFormatDXT5, EncodingPath::kScriptJPG, 0, kEncodingCompressedMessage, true},
        {"ETC2 RGBA direct", kTexFormatETC2_RGBA8, EncodingPath::kDirect, kTextureEncodeTGA, kEncodingCompressedMessage, true},
        {"ETC2 RGBA PNG call", kTexFormatETC2_RGBA8, EncodingPath::kScriptPNG, 0, kEncodingCompressedMessage, true},
        {"ETC2 RGBA JPG call", kTexFormatETC2_RGBA8, EncodingPath::kScriptJPG, 0, kEncodingCompressedMessage, true},
        {"R8 direct", kTexFormatR8, EncodingPath::kDirect, kTextureEncodePNG, nullptr, false},
        {"R8 PNG call", kTexFormatR8, EncodingPath::kScriptPNG, 0, nullptr, false},
        {"R8 JPG call", kTexFormatR8, EncodingPath::kScriptJPG, 0, nullptr, false},
        // Without pixels the texture counts as ARGB32: not compressed, but
        // there is no image to take.
        {"no pixels direct", kTexFormatNone, EncodingPath::kDirect, kTextureEncodePNG, kEncodingNoImageMessage, true},
        {"no pixels PNG call", kTexFormatNone, EncodingPath::kScriptPNG, 0, kEncodingNoImageMessage, true},
        {"EXR from RGBA32", kTexFormatRGBA32, EncodingPath::kDirect, kTextureEncodeEXR, kEncodingNotHDRMessage, true},
        {"format 4", kTexFormatRGBA32, EncodingPath::kDirect, 4, kEncodingUnknownMessage, false},
        {"format -1", kTexFormatRGBA32, EncodingPath::kDirect, -1, kEncodingUnknownMessage, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& texture = c.format == kTexFormatNone ? MakeEmptyTexture() : MakeTexture(8, 4, c.format);
        // The wrapper is made for the direct cases as well, where it goes unused. Texture and
        // wrapper both exist before the log capture starts, so the count of one record covers the
        // encode alone.
        ScriptingObjectRef wrapper = Wrap(texture);
        ::LogCapture log;
        bool encoded = false;
        dynamic_array<uint8_t> output;
        switch (c.path)
        {
        case EncodingPath::kDirect:
            encoded = ImageConversion::EncodeTexture(texture, output, static_cast<TextureEncodeFormat>(c.encodeFormat), 0);
            break;
        case EncodingPath::kScriptPNG:
            // The script calls return an array instead of a bool, so success is read from whether
            // any bytes came back. The empty string from RaisedByCall means that a refusal is
            // logged and not thrown.
            EXPECT_EQ(RaisedByCall([&] { encoded = !ManagedBytes(m_EncodeToPNG(wrapper.Get())).empty(); }), "");
            break;
        case EncodingPath::kScriptJPG:
            EXPECT_EQ(RaisedByCall([&] { encoded = !ManagedBytes(m_EncodeToJPG(wrapper.Get(), 75)).empty(); }), "");
            break;
        }
        const std::vector<::LogCapture::Entry> records = log.Records();
        if (c.message == nullptr)
        {
            EXPECT_TRUE(encoded);
            EXPECT_TRUE(records.empty());
            continue;
        }
        EXPECT_FALSE(encoded);
        // Fatal because the next lines index records[0]. It also ends the whole test, so the rows
        // after a failing one are not run.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].type, kLogTypeError);
        EXPECT_EQ(records[0].instanceID, c.withContext ? texture.GetInstanceID() : 0);
    }
}

TEST_F(ImageEncodingTest, AFailingWriterIsNamedWithoutContext)
{
    // YUY2 pixels have no conversion to RGB24: the 8-bit writers get nothing
    // to write rather than unwritten pixels.
    GetGraphicsCaps().formatCaps[GetGraphicsFormat(kTexFormatYUY2, false)] |= 1u << kUsageSample;
    Texture2D& texture = MakeTexture(4, 2, kTexFormatYUY2);
    // EXR is absent because it is not one of the 8-bit writers this case is about.
    for (TextureEncodeFormat format : {kTextureEncodePNG, kTextureEncodeTGA, kTextureEncodeJPG})
    {
        ::LogCapture log;
        // A new output for each format, so the final check for emptiness cannot be affected by an
        // earlier pass.
        dynamic_array<uint8_t> output;
        EXPECT_FALSE(ImageConversion::EncodeTexture(texture, output, format, 90));
        const std::vector<::LogCapture::Entry> records = log.Records();
        ASSERT_EQ(records.size(), 1u);
        // The name is taken from GetTextureEncodeFormatName, so this checks that the message names
        // the format that failed, not how that name is spelled.
        EXPECT_EQ(records[0].message, std::string("Failed to encode to ") + GetTextureEncodeFormatName(format));
        // A failure in the writer is logged with ID 0, unlike the refusals for compressed or
        // missing pixels, which point to the texture.
        EXPECT_EQ(records[0].instanceID, 0);
        EXPECT_TRUE(output.empty());
    }
}

// An unreadable texture is reported by an exception alone, in contrast to the refusals above,
// which are logged and raise nothing.
TEST_F(ImageEncodingTest, ScriptCallsRefuseTexturesThatAreNotReadableAndLogNothing)
{
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32, 1, "Frame 7");
    texture.ReleaseReadability();
    ScriptingObjectRef wrapper = Wrap(texture);
    ::LogCapture log;
    // RaisedByCall gives the exception type, a colon and the message as one string. The quoted
    // name is the one passed to MakeTexture.
    const std::string expected = "ArgumentException: Texture 'Frame 7' is not readable, the texture memory can not be accessed from "
                                 "scripts. You can make the texture readable in the Texture Import Settings.";
    EXPECT_EQ(RaisedByCall([&] { m_EncodeToPNG(wrapper.Get()); }), expected);
    EXPECT_EQ(RaisedByCall([&] { m_EncodeToJPG(wrapper.Get(), 50); }), expected);
    EXPECT_TRUE(log.Records().empty());
}

// Covers two kinds of missing texture: a null managed reference, and a managed object whose native
// texture has been destroyed.
TEST_F(ImageEncodingTest, NullAndDestroyedTexturesGiveNullWithoutAnException)
{
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32);
    ScriptingObjectRef wrapper = Wrap(texture);
    // The wrapper has to be made first, while the texture still exists. After this line the
    // texture reference must not be used.
    Destroy(texture);
    ::LogCapture log;
    // The cast gives both list elements the same type; a bare nullptr beside an object pointer
    // would leave the list type impossible to deduce.
    for (ScriptingObjectPtr object : {static_cast<ScriptingObjectPtr>(nullptr), wrapper.Get()})
    {
        // The inner check wants a null array and the outer one wants no exception, so both hold
        // for the same call.
        EXPECT_EQ(RaisedByCall([&] { EXPECT_FALSE(m_EncodeToPNG(object)); }), "");
        EXPECT_EQ(RaisedByCall([&] { EXPECT_FALSE(m_EncodeToJPG(object, 90)); }), "");
    }
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(ImageEncodingTest, WithoutAManagedByteClassTheCallsCannotUnmarshal)
{
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGB24);
    ScriptingObjectRef wrapper = Wrap(texture);
    CommonScriptingClasses& classes = m_Manager->GetCommonClasses();
    const ScriptingClass byteClass = classes.byteClass;
    // This changes state shared through the manager, so it is put back at the end. The checks in
    // between are EXPECT and not ASSERT, because an ASSERT would return before the class is
    // restored.
    classes.byteClass = nullptr;
    EXPECT_EQ(RaisedByCall([&] { m_EncodeToPNG(wrapper.Get()); }), "ArgumentException: Cannot unmarshal. No scripting class type for element!");
    EXPECT_EQ(RaisedByCall([&] { m_EncodeToJPG(wrapper.Get(), 90); }), "ArgumentException: Cannot unmarshal. No scripting class type for element!");
    classes.byteClass = byteClass;
}

TEST_F(ImageEncodingTest, TheCallsAreInTheManifestWithTheirNatives)
{
    size_t count = 0;
    const InternalCallManifestEntry* entries = velto_module_calls_VeltoImageConversion::GetInternalCallManifest(count);
    for (const char* name : {"VeltoEngine.ImageConversion::EncodeToPNG", "VeltoEngine.ImageConversion::EncodeToJPG"})
    {
        const InternalCallManifestEntry* entry = std::find_if(entries, entries + count, [&](const InternalCallManifestEntry& e)
                                                              { return std::string(e.name) == name; });
        // Must stay fatal: when the name is missing, find_if returns the end pointer, which the
        // next line would dereference.
        ASSERT_NE(entry, entries + count) << name;
        EXPECT_NE(entry->registerCall, nullptr) << name;
    }
    // Shows that the lookup in SetUp returns the native functions themselves. Both sides are cast
    // to plain pointers so that they can be compared.
    EXPECT_EQ(reinterpret_cast<const void*>(m_EncodeToPNG), reinterpret_cast<const void*>(&ImageConversion_EncodeToPNG));
    EXPECT_EQ(reinterpret_cast<const void*>(m_EncodeToJPG), reinterpret_cast<const void*>(&ImageConversion_EncodeToJPG));
}

// ---- PNG ----

TEST_F(ImageEncodingTest, PngRoundTripsOddSizedTexturesUpright)
{
    // Both formats are used so that rows of 4-byte and 3-byte pixels are covered: 5 pixels give 20
    // or 15 bytes, and 15 is not a multiple of 4, so padding wrongly added to or left in a row
    // would show.
    for (TextureFormat format : {kTexFormatRGBA32, kTexFormatRGB24})
    {
        SCOPED_TRACE(format);
        const int width = 5;
        const int height = 3;
        const int channels = format == kTexFormatRGBA32 ? 4 : 3;
        // The bytes count up from 17, so no two rows are alike and a wrong row order is caught. In
        // RGBA32 the three rows start with 17, 37 and 57.
        Texture2D& texture = MakeTexture(width, height, format, 17);
        const std::vector<uint8_t> stored(texture.GetSharedTextureData()->data.begin(),
                                          texture.GetSharedTextureData()->data.begin() + width * height * channels);
        // The temporary wrapper lives until the end of the full expression, so it outlasts the
        // native call.
        const std::vector<uint8_t> file = ManagedBytes(m_EncodeToPNG(Wrap(texture).Get()));
        DecodedPicture picture;
        ASSERT_TRUE(ReadPngForTests(file, channels == 4, picture));
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        for (int row = 0; row < height; ++row)
        {
            const uint8_t* fileRow = &picture.pixels[static_cast<size_t>(row) * width * channels];
            // PNG rows run from the top while the texture is stored from the bottom. With height
            // 3, file row 0 is compared with stored row 2, which in RGBA32 starts at byte 40.
            const uint8_t* storedRow = &stored[static_cast<size_t>(height - 1 - row) * width * channels];
            EXPECT_EQ(std::memcmp(fileRow, storedRow, static_cast<size_t>(width) * channels), 0) << "file row " << row;
        }
    }
}

TEST_F(ImageEncodingTest, PngColourTypeFollowsTheSourceAlphaAndTheStreamSaysLevelOne)
{
    struct Case
    {
        TextureFormat format;
        int colorType;
    };
    // Colour type 6 is RGB with alpha and 2 is RGB alone. Alpha8 expects 6 because its one channel
    // is alpha, while R8 and RGB565 have none and expect 2.
    for (const Case& c : {Case{kTexFormatRGBA32, 6}, Case{kTexFormatRGB24, 2}, Case{kTexFormatRGBAHalf, 6}, Case{kTexFormatRGB565, 2},
                          Case{kTexFormatR8, 2}, Case{kTexFormatAlpha8, 6}, Case{kTexFormatARGB32, 6}})
    {
        SCOPED_TRACE(c.format);
        Texture2D& texture = MakeTexture(3, 2, c.format);
        // Counting bytes read as halves would hold NaNs.
        std::memset(texture.GetSharedTextureData()->data.data(), 0x30, texture.GetSharedTextureData()->data.size());
        dynamic_array<uint8_t> output;
        ASSERT_TRUE(ImageConversion::EncodeTexture(texture, output, kTextureEncodePNG, 0));
        PngLayoutForTests layout;
        ASSERT_TRUE(ReadPngLayoutForTests(std::vector<uint8_t>(output.begin(), output.end()), layout));
        EXPECT_EQ(layout.colorType, c.colorType);
        EXPECT_EQ(layout.bitDepth, 8);
        // Deflate (libpng narrows the window for small images); FLEVEL 0 is
        // the fastest compression.
        EXPECT_EQ(layout.zlibHeader[0] & 0x0F, 8);
        EXPECT_EQ(layout.zlibHeader[1] >> 6, 0);
    }
}

TEST_F(ImageEncodingTest, PngOfHalfFloatsConvertsThroughRGBA32)
{
    Texture2D& texture = MakeTexture(2, 1, kTexFormatRGBAHalf);
    uint16_t* halves = reinterpret_cast<uint16_t*>(texture.GetSharedTextureData()->data.data());
    // Two RGBA pixels, with values outside 0 to 1 on purpose to show the clamping.
    const float values[8] = {0.0f, 0.5f, 1.0f, 2.0f, 0.25f, 1.0f, -1.0f, 0.75f};
    for (int i = 0; i < 8; ++i)
        halves[i] = FloatToHalf(values[i]);
    dynamic_array<uint8_t> output;
    ASSERT_TRUE(ImageConversion::EncodeTexture(texture, output, kTextureEncodePNG, 0));
    DecodedPicture picture;
    ASSERT_TRUE(ReadPngForTests(std::vector<uint8_t>(output.begin(), output.end()), true, picture));
    // Values are clamped, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.25 gives 63.75
    // and so 64, 0.75 gives 191.25 and so 191. 2.0 ends at 255 and -1.0 at 0.
    EXPECT_EQ(picture.pixels, (std::vector<uint8_t>{0, 128, 255, 255, 64, 255, 0, 191}));
}

// ---- TGA ----

TEST_F(ImageEncodingTest, TgaHeaderAndPixelsAsStoredBottomRowFirst)
{
    Texture2D& rgb = MakeTexture(3, 1, kTexFormatRGB24, 10);
    dynamic_array<uint8_t> output;
    ASSERT_TRUE(ImageConversion::EncodeTexture(rgb, output, kTextureEncodeTGA, 0));
    // The first 18 bytes are the header: type 2 for uncompressed true colour, width 3 and height 1
    // as little-endian pairs, then 24 bits per pixel. Pixels follow as blue, green, red, so the
    // stored 10, 11, 12 becomes 12, 11, 10.
    const std::vector<uint8_t> expectedRGB = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 24, 0,
                                              12, 11, 10, 15, 14, 13, 18, 17, 16};
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.end()), expectedRGB);

    Texture2D& rgba = MakeTexture(2, 2, kTexFormatRGBA32, 100);
    // Drops the 27 bytes of the first file, so that the comparison below sees the second file
    // alone.
    output.clear();
    ASSERT_TRUE(ImageConversion::EncodeTexture(rgba, output, kTextureEncodeTGA, 0));
    // Alpha stays last while red and blue swap, so 100, 101, 102, 103 becomes 102, 101, 100, 103.
    // The stored bottom row also comes first in the file.
    const std::vector<uint8_t> expectedRGBA = {0,   0,   2,   0,   0,   0,   0,   0,   0,   0,   0,   0,   2,   0,   2,   0,   32,  0,
                                               102, 101, 100, 103, 106, 105, 104, 107, 110, 109, 108, 111, 114, 113, 112, 115};
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.end()), expectedRGBA);
}

TEST(ImageConversionWriters, TgaWritesOnlyRGB24AndRGBA32)
{
    // 16 bytes hold one pixel of the widest format in the list, RGBAFloat with four 4-byte
    // channels, so the same buffer serves each format.
    const uint8_t pixels[16] = {};
    // ARGB32 and BGRA32 are as wide as RGBA32 and are still refused, so the writer has to decide
    // by format and not by pixel size.
    for (TextureFormat format : {kTexFormatARGB32, kTexFormatAlpha8, kTexFormatBGRA32, kTexFormatRGBAFloat})
    {
        dynamic_array<uint8_t> output;
        EXPECT_FALSE(ImageConversion::WriteTGA(pixels, 1, 1, 16, format, output, &ImageConversion::AppendEncodedBytes)) << format;
        EXPECT_TRUE(output.empty());
    }
}

// ---- JPG ----

TEST_F(ImageEncodingTest, JpgAtQualityHundredMatchesTheSourceUprightWithoutAlpha)
{
    const int width = 24;
    const int height = 16;
    Texture2D& texture = MakeTexture(width, height, kTexFormatRGBA32);
    uint8_t* data = texture.GetSharedTextureData()->data.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* pixel = data + (static_cast<size_t>(y) * width + x) * 4;
            // The gradients stay within a byte: red ends at 40 + 23 * 4 = 132 and green at 30 + 15
            // * 8 = 150. Their different directions reveal a flipped or transposed image.
            pixel[0] = static_cast<uint8_t>(40 + x * 4);
            pixel[1] = static_cast<uint8_t>(30 + y * 8);
            pixel[2] = 128;
            pixel[3] = static_cast<uint8_t>(x * 7); // dropped
        }
    const std::vector<uint8_t> file = ManagedBytes(m_EncodeToJPG(Wrap(texture).Get(), 100));
    DecodedPicture picture;
    ASSERT_TRUE(ReadJpegForTests(file, picture));
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    ASSERT_EQ(picture.channels, 3);
    int worst = 0;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
            {
                // The source has 4 bytes per pixel and starts at the bottom, the decoded picture
                // has 3 and starts at the top, so both the stride and the row index differ.
                const uint8_t* source = data + (static_cast<size_t>(height - 1 - row) * width + x) * 4;
                const int decoded = picture.pixels[(static_cast<size_t>(row) * width + x) * 3 + c];
                worst = std::max(worst, std::abs(decoded - source[c]));
            }
    // JPEG is lossy even at quality 100, so the largest error of any channel is bounded instead of
    // requiring equal bytes.
    EXPECT_LE(worst, 4);
}

TEST_F(ImageEncodingTest, JpgQualityIsClampedByTheScriptCall)
{
    Texture2D& texture = MakeTexture(16, 16, kTexFormatRGB24, 3);
    ScriptingObjectRef wrapper = Wrap(texture);
    dynamic_array<uint8_t> atZero;
    dynamic_array<uint8_t> atHundred;
    // For JPG the last argument is the quality; for EXR the same argument carries option bits.
    ASSERT_TRUE(ImageConversion::EncodeTexture(texture, atZero, kTextureEncodeJPG, 0));
    ASSERT_TRUE(ImageConversion::EncodeTexture(texture, atHundred, kTextureEncodeJPG, 100));
    // If both qualities gave the same size, the comparisons below might not tell clamping to 0
    // from clamping to 100.
    ASSERT_NE(atZero.size(), atHundred.size());
    EXPECT_EQ(ManagedBytes(m_EncodeToJPG(wrapper.Get(), -5)), std::vector<uint8_t>(atZero.begin(), atZero.end()));
    EXPECT_EQ(ManagedBytes(m_EncodeToJPG(wrapper.Get(), 150)), std::vector<uint8_t>(atHundred.begin(), atHundred.end()));
}

// A library error must not end the process: an image wider than the JPEG
// format allows (no texture is that wide) fails cleanly.
TEST(ImageConversionWriters, JpgWriterRecoversFromALibraryError)
{
    struct ConsoleLines
    {
        // Static, so that it can be passed as a plain function pointer; the string to fill arrives
        // through userData. Lines longer than the buffer are cut by vsnprintf, which still
        // terminates them.
        static bool Hook(void* userData, const char* format, va_list args)
        {
            char line[512];
            vsnprintf(line, sizeof(line), format, args);
            static_cast<std::string*>(userData)->append(line);
            return true;
        }
    };
    std::string console;
    SetConsoleHook(&ConsoleLines::Hook, &console);
    // One more than 65500, the largest dimension libjpeg accepts, which is also the number looked
    // for in the console text.
    const int width = 65501;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3, 200);
    dynamic_array<uint8_t> output;
    const bool written = ImageConversion::WriteJPG(row.data(), width, 1, static_cast<int>(row.size()), 90, output,
                                                   &ImageConversion::AppendEncodedBytes);
    // The hook holds the address of a local string, so it has to be removed before this test
    // returns. Doing it ahead of the checks means that a failed check cannot leave it installed.
    SetConsoleHook(nullptr, nullptr);
    EXPECT_FALSE(written);
    EXPECT_NE(console.find("65500"), std::string::npos) << console;

    // The writer works again afterwards.
    EXPECT_TRUE(ImageConversion::WriteJPG(row.data(), 64, 1, 192, 90, output, &ImageConversion::AppendEncodedBytes));
    EXPECT_FALSE(output.empty());
}

// ---- EXR ----

struct EncodedExrFile
{
    // Names, pixel types and planes share one index: entry c of each describes the same channel.
    std::vector<std::string> channelNames;
    std::vector<int> pixelTypes;
    // Not a compression type, so a header that was never read cannot pass for an uncompressed
    // file, whose type is 0.
    int compression = -1;
    int width = 0;
    int height = 0;
    // Channel planes in the file's order, as floats, top row first.
    std::vector<std::vector<float>> planes;
};

// Decodes an EXR file from memory in the order tinyexr needs: version, header, then image. Returns
// false if any step fails; if only the image fails to load, the names, types and compression are
// already filled in but there are no planes.
bool ReadEncodedExr(const std::vector<uint8_t>& file, EncodedExrFile& result)
{
    EXRVersion version;
    if (ParseEXRVersionFromMemory(&version, file.data(), file.size()) != TINYEXR_SUCCESS)
        return false;
    EXRHeader header;
    InitEXRHeader(&header);
    const char* error = nullptr;
    if (ParseEXRHeaderFromMemory(&header, &version, file.data(), file.size(), &error) != TINYEXR_SUCCESS)
    {
        FreeEXRErrorMessage(error);
        return false;
    }
    result.compression = header.compression_type;
    for (int c = 0; c < header.num_channels; ++c)
    {
        result.channelNames.push_back(header.channels[c].name);
        result.pixelTypes.push_back(header.pixel_types[c]);
        // Asks tinyexr to expand half channels to float on loading, which allows the cast to float
        // below. It must be set before the load, and the type stored in the file is saved first
        // from pixel_types.
        header.requested_pixel_types[c] = TINYEXR_PIXELTYPE_FLOAT;
    }
    EXRImage image;
    InitEXRImage(&image);
    const bool loaded = LoadEXRImageFromMemory(&image, &header, file.data(), file.size(), &error) == TINYEXR_SUCCESS;
    if (loaded)
    {
        result.width = image.width;
        result.height = image.height;
        for (int c = 0; c < image.num_channels; ++c)
        {
            const float* plane = reinterpret_cast<const float*>(image.images[c]);
            // Copies the plane, because FreeEXRImage releases the library's memory right after the
            // loop.
            result.planes.emplace_back(plane, plane + static_cast<size_t>(image.width) * image.height);
        }
        FreeEXRImage(&image);
    }
    else
    {
        FreeEXRErrorMessage(error);
    }
    // Reached whether or not the image loaded, since the header was parsed in both cases.
    FreeEXRHeader(&header);
    return loaded;
}

TEST_F(ImageEncodingTest, ExrChannelsRoundTripUprightInTheirNamedOrder)
{
    const int width = 3;
    const int height = 2;
    Texture2D& texture = MakeTexture(width, height, kTexFormatRGBAFloat);
    float* data = reinterpret_cast<float*>(texture.GetSharedTextureData()->data.data());
    // The 24 values run from -0.35 to about 1.95, so clamping to 0 to 1 would be noticed.
    for (int i = 0; i < width * height * 4; ++i)
        data[i] = 0.1f * static_cast<float>(i) - 0.35f;

    for (int32_t options : {int32_t(kEncodeEXROutputAsFloat), int32_t(0)})
    {
        SCOPED_TRACE(options);
        dynamic_array<uint8_t> output;
        ASSERT_TRUE(ImageConversion::EncodeTexture(texture, output, kTextureEncodeEXR, options));
        EncodedExrFile file;
        ASSERT_TRUE(ReadEncodedExr(std::vector<uint8_t>(output.begin(), output.end()), file));
        // EXR lists its channels sorted by name, so alpha comes first and red last.
        EXPECT_EQ(file.channelNames, (std::vector<std::string>{"A", "B", "G", "R"}));
        const int type = options != 0 ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
        EXPECT_EQ(file.pixelTypes, (std::vector<int>{type, type, type, type}));
        ASSERT_EQ(file.width, width);
        ASSERT_EQ(file.height, height);
        ASSERT_EQ(file.planes.size(), 4u);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) // A, B, G, R
                {
                    // 3 - c turns the file order A, B, G, R back into the stored R, G, B, A. For
                    // row 0, x 0 and c 0 the index is (1 * 3 + 0) * 4 + 3 = 15, a value of about
                    // 1.15.
                    const float source = data[(static_cast<size_t>(height - 1 - row) * width + x) * 4 + (3 - c)];
                    const float read = file.planes[c][static_cast<size_t>(row) * width + x];
                    // Float output must match exactly. Half output may be off by one step of its
                    // precision, about 0.0011 at 1.15, and the small constant covers values near
                    // zero.
                    if (options != 0)
                        EXPECT_EQ(read, source);
                    else // half precision: 11 significant bits
                        EXPECT_NEAR(read, source, std::fabs(source) / 1024.0f + 1e-6f);
                }
    }
}

TEST_F(ImageEncodingTest, ExrWithoutAlphaWritesBlueGreenRed)
{
    Texture2D& texture = MakeTexture(2, 2, kTexFormatRGBFloat);
    float* data = reinterpret_cast<float*>(texture.GetSharedTextureData()->data.data());
    // Stored pixel n holds 3n, 3n + 1 and 3n + 2, so pixel 2, the first of the top row, is red 6,
    // green 7 and blue 8.
    for (int i = 0; i < 12; ++i)
        data[i] = static_cast<float>(i);
    dynamic_array<uint8_t> output;
    ASSERT_TRUE(ImageConversion::EncodeTexture(texture, output, kTextureEncodeEXR, kEncodeEXROutputAsFloat));
    EncodedExrFile file;
    ASSERT_TRUE(ReadEncodedExr(std::vector<uint8_t>(output.begin(), output.end()), file));
    EXPECT_EQ(file.channelNames, (std::vector<std::string>{"B", "G", "R"}));
    // Top row first: the file's first pixel is stored pixel 2.
    EXPECT_EQ(file.planes[0][0], 8.0f);
    EXPECT_EQ(file.planes[1][0], 7.0f);
    EXPECT_EQ(file.planes[2][0], 6.0f);
}

// Bit 1 selects the pixel type independently of the rest. Among the compression bits the lowest
// one set wins: 2 | 8 gives ZIP and 4 | 8 gives RLE.
TEST_F(ImageEncodingTest, ExrOptionBitsChoosePixelTypeAndCompressionEarlierBitsWinning)
{
    Texture2D& texture = MakeTexture(16, 16, kTexFormatRGBAHalf);
    // Two bytes of 0x30 read as a half give about 0.131, an ordinary finite value.
    std::memset(texture.GetSharedTextureData()->data.data(), 0x30, texture.GetSharedTextureData()->data.size());
    struct Case
    {
        int32_t options;
        int compression;
        int pixelType;
    };
    const Case cases[] = {
        {0, TINYEXR_COMPRESSIONTYPE_NONE, TINYEXR_PIXELTYPE_HALF},
        {1, TINYEXR_COMPRESSIONTYPE_NONE, TINYEXR_PIXELTYPE_FLOAT},
        {2, TINYEXR_COMPRESSIONTYPE_ZIP, TINYEXR_PIXELTYPE_HALF},
        {4, TINYEXR_COMPRESSIONTYPE_RLE, TINYEXR_PIXELTYPE_HALF},
        {8, TINYEXR_COMPRESSIONTYPE_PIZ, TINYEXR_PIXELTYPE_HALF},
        {2 | 8, TINYEXR_COMPRESSIONTYPE_ZIP, TINYEXR_PIXELTYPE_HALF},
        {4 | 8, TINYEXR_COMPRESSIONTYPE_RLE, TINYEXR_PIXELTYPE_HALF},
        {1 | 2 | 4 | 8, TINYEXR_COMPRESSIONTYPE_ZIP, TINYEXR_PIXELTYPE_FLOAT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        dynamic_array<uint8_t> output;
        ASSERT_TRUE(ImageConversion::EncodeTexture(texture, output, kTextureEncodeEXR, c.options));
        EncodedExrFile file;
        ASSERT_TRUE(ReadEncodedExr(std::vector<uint8_t>(output.begin(), output.end()), file));
        EXPECT_EQ(file.compression, c.compression);
        // The parentheses matter: they build four copies of the type, one for each channel, where
        // braces would build a list of two numbers.
        EXPECT_EQ(file.pixelTypes, (std::vector<int>(4, c.pixelType)));
    }
}

// ---- Output growth ----

size_t s_EncodingCapacitySeenByWriter = 0;

bool EncodingCapacityRecordingWriter(const void*, int, int, int, TextureFormat, dynamic_array<uint8_t>& output,
                             ImageConversion::AppendBytesFunction append)
{
    // Has to be read before the append, which may itself enlarge the buffer.
    s_EncodingCapacitySeenByWriter = output.capacity();
    const uint8_t byte = 1;
    append(output, &byte, 1);
    return true;
}

TEST(ImageConversionOutput, AnEmptyOutputGetsTheFirstReserveBeforeTheWriterRuns)
{
    uint8_t pixels[12] = {};
    // Two RGB24 pixels take 6 bytes per row, so two rows fill the 12-byte array exactly.
    const ImageView image(2, 2, 6, kTexFormatRGB24, pixels);
    dynamic_array<uint8_t> output;
    ASSERT_TRUE(ImageConversion::EncodeImage8Bit(image, output, &EncodingCapacityRecordingWriter));
    EXPECT_EQ(s_EncodingCapacitySeenByWriter, 4096u);

    dynamic_array<uint8_t> larger;
    // Already above the first reserve of 4096, so the second run shows that a larger capacity is
    // kept and not reduced.
    larger.reserve(10000);
    ASSERT_TRUE(ImageConversion::EncodeImage8Bit(image, larger, &EncodingCapacityRecordingWriter));
    EXPECT_EQ(s_EncodingCapacitySeenByWriter, 10000u);
}
} // namespace
