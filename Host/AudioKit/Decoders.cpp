#include <cstring>

#include "Host/AudioKit/KitInternal.h"

namespace audiokit
{
int BytesPerSample(SampleFormat format)
{
    switch (format)
    {
    case kFormatPCM8:
        return 1;
    case kFormatPCM16:
        return 2;
    case kFormatPCM24:
        return 3;
    case kFormatPCM32:
    case kFormatPCMFloat:
        return 4;
    default:
        return 0;
    }
}

Result ConvertRawSamples(SoundImpl& sound, const uint8_t* data, size_t size, SampleFormat format, int channels)
{
    const int bytes = BytesPerSample(format);
    if (bytes == 0 || channels < 1)
        return kErrFormat;
    const size_t frameBytes = static_cast<size_t>(bytes) * static_cast<size_t>(channels);
    const size_t frames = size / frameBytes;
    if (frames > 0xFFFFFFFFu)
        return kErrFormat;
    if (!sound.samples.Resize(frames * static_cast<size_t>(channels)))
        return kErrMemory;
    float* out = sound.samples.Data();
    const size_t count = frames * static_cast<size_t>(channels);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = data + i * static_cast<size_t>(bytes);
        switch (format)
        {
        case kFormatPCM8:
            out[i] = (static_cast<int>(p[0]) - 128) / 128.0f;
            break;
        case kFormatPCM16:
        {
            int16_t v;
            std::memcpy(&v, p, 2);
            out[i] = v / 32768.0f;
            break;
        }
        case kFormatPCM24:
        {
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                                   static_cast<uint32_t>(p[2]) << 24) >>
                              8;
            out[i] = v / 8388608.0f;
            break;
        }
        case kFormatPCM32:
        {
            int32_t v;
            std::memcpy(&v, p, 4);
            out[i] = static_cast<float>(v / 2147483648.0);
            break;
        }
        default:
        {
            float v;
            std::memcpy(&v, p, 4);
            out[i] = v;
            break;
        }
        }
    }
    sound.frames = static_cast<uint32_t>(frames);
    sound.channels = channels;
    sound.format = format;
    sound.bits = bytes * 8;
    return kOk;
}

Result DecodeSoundData(SoundImpl&, const uint8_t* data, size_t size, SoundType)
{
    if (data == nullptr || size == 0)
        return kErrFormat;
    // No decoder recognises the data.
    return kErrFormat;
}
} // namespace audiokit
