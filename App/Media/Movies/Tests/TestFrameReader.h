#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "App/Media/Movies/MovieTracks.h"
#include "Runtime/Logging/LogHooks.h"

namespace movietest
{
// A container reader double: hands out the frames it was given, by position,
// with no allocation of its own; a position past the frames reads 0 bytes.
class TestFrameReader final : public MovieKit::ContainerReader
{
    MANAGED_CLASS(TestFrameReader, MovieKit::ContainerReader)

public:
    TestFrameReader() = default;
    explicit TestFrameReader(MovieKit::VideoTrackInfo* track);
    void AddFrame(const std::vector<uint8_t>& bytes);

    void Init(managed::Stream*, MovieKit::MovieLoadOptions*) override {}
    void Shutdown(bool) override { ++shutdowns; }
    int32_t GetVideoPosition() override { return m_Position; }
    void SetVideoPosition(int32_t frame) override { m_Position = frame; }
    int32_t ReadVideoFrame(managed::Ref<managed::Array<uint8_t>>& buffer) override;
    int32_t GetAudioPosition() override { return 0; }
    void SetAudioPosition(int32_t) override {}
    int32_t ReadAudioSamples(managed::Ref<managed::Array<uint8_t>>& buffer, int32_t) override
    {
        buffer = nullptr;
        return 0;
    }

    int32_t shutdowns = 0;

private:
    // Held outside the traced fields: the frames are the test's.
    std::vector<managed::Ref<managed::Array<uint8_t>>> m_Frames;
    int32_t m_Position = 0;
};

// The error-level messages logged while it lives.
class ErrorLogCapture
{
public:
    ErrorLogCapture() { RegisterLogCallback(&OnLog, this); }
    ~ErrorLogCapture() { UnregisterLogCallback(&OnLog, this); }
    ErrorLogCapture(const ErrorLogCapture&) = delete;
    ErrorLogCapture& operator=(const ErrorLogCapture&) = delete;
    std::vector<std::string> Errors()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Errors;
    }

private:
    static void OnLog(void* self, const LogRecord& record, LogType type, bool)
    {
        if (type != kLogTypeError && type != kLogTypeException)
            return;
        ErrorLogCapture* capture = static_cast<ErrorLogCapture*>(self);
        std::lock_guard<std::mutex> guard(capture->m_Lock);
        capture->m_Errors.push_back(record.message);
    }

    std::mutex m_Lock;
    std::vector<std::string> m_Errors;
};
} // namespace movietest
