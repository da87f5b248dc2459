#pragma once

#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

#include "App/Media/Movies/AviLayout.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace movietest
{
using managed::Array;
using managed::New;
using managed::Ref;

inline Ref<Array<uint8_t>> ToArray(const std::vector<uint8_t>& bytes)
{
    Ref<Array<uint8_t>> array = managed::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

inline std::vector<uint8_t> ToVector(const Array<uint8_t>* array, int32_t count = -1)
{
    if (count < 0)
        count = array->GetLength();
    return std::vector<uint8_t>(array->Data(), array->Data() + count);
}

inline Ref<managed::MemoryStream> StreamOf(const std::vector<uint8_t>& bytes)
{
    return New<managed::MemoryStream>(ToArray(bytes).Get());
}

// Little-endian bytes laid out by hand.
class Bytes
{
public:
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Bytes& U64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }
    Bytes& Id(const char (&text)[5]) { return U32(MovieKit::MakeFourCC(text)); }
    Bytes& Fill(size_t n, uint8_t v = 0)
    {
        data.insert(data.end(), n, v);
        return *this;
    }
    std::vector<uint8_t> data;
};

inline uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

// The engine under the kit's tests and fuzz targets (MovieKitEngine.cpp):
// the runtime with the engine's core module and the kit, textures on a
// recording graphics device and the image conversion's internal calls; the
// camera authorisation through a double (granted unless set otherwise).
// Once a program; the test environment starts it.
void StartMovieKitEngine();
void SetCameraAuthorized(bool authorized);
// What the input manager's axis of that name reads (0 until set).
void SetAxis(const char* name, float value);
// What the input manager reads this frame: the keys released and held (key
// codes) and the mouse buttons pressed (bit per button); none until set.
void SetFrameInput(std::initializer_list<int32_t> keysReleased, std::initializer_list<int32_t> keysHeld = {}, uint32_t mouseButtonsPressed = 0);
// The objects destroyed with a delay of 0 go, as after a frame's update.
void RunDelayedDestroys();
// A JPEG or PNG image of one colour, encoded by the engine's image conversion.
std::vector<uint8_t> SolidJpeg(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);
std::vector<uint8_t> SolidPng(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);

// A script that writes down the views' messages it receives ("play",
// "stop", "loop"), in order, for the whole program.
class MovieMessageLog final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MovieMessageLog, VeltoEngine::MonoBehaviour)

public:
    void OnMoviePlay(managed::Object*) { Received().push_back("play"); }
    void OnMovieStop(managed::Object*) { Received().push_back("stop"); }
    void OnMovieLoop(managed::Object*) { Received().push_back("loop"); }
    static std::vector<std::string>& Received();
};

class MovieKitTest : public managedtest::ManagedTest
{
protected:
    void SetUp() override
    {
        // Statics made on first use would count as left behind by the test.
        managed::InitializeRuntime();
        managed::Encoding::GetUTF8();
        ManagedTest::SetUp();
    }
};
} // namespace movietest
