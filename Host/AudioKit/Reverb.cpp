/*
 * Mixes reverbs with a network of four delay lines and manages their settings. Process averages
 * the sent input to mono, feeds it into lines that mix into each other, and adds their taps to the
 * output until the tail has died away. Room level and decay time come from the properties, which
 * start as the off preset. The public methods work under the system lock; WeightAt and Process
 * take none, so their caller must keep settings from changing meanwhile.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Host/AudioKit/KitInternal.h"

namespace audiokit
{
namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;

// The off preset and the kit's own presets 1 to 26, from small and dry to
// large and long (room level in millibels, decay time in seconds); the
// other fields as the off preset has them.
constexpr ReverbProperties kOff = {0,    -1,     1.0f, -10000, -10000, 0,       1.0f,   1.0f,   1.0f,   -10000,
                                   0.0f, -10000, 0.0f, 0.25f,  0.0f,   5000.0f, 250.0f, 100.0f, 100.0f, 0x33F};

// The two values listed by hand for each preset; PresetTable derives further fields from them and
// from the index.
struct PresetShape
{
    int room;
    float decayTime;
};
constexpr PresetShape kShapes[kReverbPresetCount - 1] = {
    {-1000, 0.3f}, {-1100, 0.4f}, {-1200, 0.5f}, {-1000, 0.6f}, {-900, 0.7f}, {-800, 0.8f}, {-800, 1.0f}, {-700, 1.2f}, {-700, 1.4f},
    {-600, 1.6f},  {-600, 1.8f},  {-500, 2.0f},  {-500, 2.3f},  {-400, 2.6f}, {-400, 3.0f}, {-300, 3.4f}, {-300, 3.8f}, {-200, 4.3f},
    {-200, 4.8f},  {-100, 5.4f},  {-100, 6.0f},  {0, 6.8f},     {0, 7.6f},    {0, 8.5f},    {0, 9.5f},    {0, 11.0f}};

struct PresetTable
{
    ReverbProperties presets[kReverbPresetCount];
    PresetTable()
    {
        presets[0] = kOff;
        // Shapes start at index 0 but presets at 1, hence i - 1. Preset 1 gets environment 0, room
        // -1000, roomHF -100, reflections -1500, reverb -500 and delays of 0.003 and 0.006
        // seconds. roomHF cycles with i % 6, so preset 6 is back at 0.
        for (int i = 1; i < kReverbPresetCount; ++i)
        {
            ReverbProperties& preset = presets[i];
            preset = kOff;
            preset.environment = i - 1;
            preset.room = kShapes[i - 1].room;
            preset.roomHF = -100 * (i % 6);
            preset.decayTime = kShapes[i - 1].decayTime;
            preset.reflections = kShapes[i - 1].room - 500;
            preset.reverb = kShapes[i - 1].room / 2;
            preset.reflectionsDelay = 0.002f + 0.001f * static_cast<float>(i);
            preset.reverbDelay = 0.004f + 0.002f * static_cast<float>(i);
        }
    }
};

// Line lengths in frames at 48 kHz, mutually prime.
constexpr uint32_t kLineFrames[ReverbImpl::kLines] = {1129, 1367, 1601, 1873};

// Turns millibels into a linear gain: 0 gives 1, -2000 (-20 dB) gives 0.1, and -10000 or less is
// exact silence.
float Level(int millibels)
{
    return millibels <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(millibels) / 2000.0f);
}
} // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. An index out of range gives the off preset.
const ReverbProperties& ReverbPreset(int index)
{
    static const PresetTable table;
    return table.presets[index >= 0 && index < kReverbPresetCount ? index : 0];
}

// Full weight up to minDistance, then a straight fall to zero at maxDistance: with 2 and 10, a
// point 4 away gets (10 - 4) / 8 = 0.75. When both distances are equal, one of the two early
// returns applies and the division by zero is not reached.
float ReverbImpl::WeightAt(const Vector& point) const
{
    const float dx = point.x - position.x, dy = point.y - position.y, dz = point.z - position.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance <= minDistance)
        return 1.0f;
    if (distance >= maxDistance)
        return 0.0f;
    return (maxDistance - distance) / (maxDistance - minDistance);
}

// Adds to what out already holds. Both input and out are interleaved, with channels samples per
// frame.
void ReverbImpl::Process(float* out, uint32_t frames, int channels, int sampleRate)
{
    const float room = Level(properties.room);
    if (!sent && ringing == 0)
        return;
    // The lower bound keeps the feedback exponent finite and negative, so each gain stays below 1
    // and the lines die away.
    const float decay = std::clamp(properties.decayTime, 0.1f, 20.0f);
    float feedback[kLines];
    uint32_t length[kLines];
    for (int i = 0; i < kLines; ++i)
    {
        // Scaled from 48 kHz to the output rate: 1129 frames become 1037 at 44100 Hz. A change of
        // rate therefore resizes the lines, and their cursors must restart at 0 to stay in range.
        length[i] = std::max<uint32_t>(
            1, static_cast<uint32_t>(static_cast<uint64_t>(kLineFrames[i]) * static_cast<uint64_t>(sampleRate) / 48000u));
        if (lines[i].Size() != length[i])
        {
            if (!lines[i].Resize(length[i]))
                return;
            cursor[i] = 0;
        }
        // Each pass round a line loses its share of 60 dB over the decay time.
        feedback[i] = std::pow(10.0f, -3.0f * static_cast<float>(length[i]) / (decay * static_cast<float>(sampleRate)));
    }
    const float* in = input.Data();
    for (uint32_t f = 0; f < frames; ++f)
    {
        // Stays zero when nothing was sent, so the lines ring on from their own feedback.
        float x = 0.0f;
        if (sent && in != nullptr)
        {
            for (int c = 0; c < channels; ++c)
                x += in[f * static_cast<uint32_t>(channels) + static_cast<uint32_t>(c)];
            x /= static_cast<float>(channels);
        }
        // All four taps are read before any line is written, because each new value depends on the
        // sum of them all. The cursor points at the oldest sample, which is one full line length
        // old.
        float tap[kLines];
        float sum = 0.0f;
        for (int i = 0; i < kLines; ++i)
        {
            tap[i] = lines[i].Data()[cursor[i]];
            sum += tap[i];
        }
        // Householder mixing (I - 2/N): lossless, so the feedback gains alone
        // set the decay.
        const float reflected = sum * (2.0f / kLines);
        // Taps of 1, 0, 0, 0 give a reflected value of 0.5 and mix to 0.5, -0.5, -0.5, -0.5, whose
        // squares still add up to 1. The slot just read is then overwritten and the cursor wraps
        // at the line's end.
        for (int i = 0; i < kLines; ++i)
        {
            lines[i].Data()[cursor[i]] = x * room + feedback[i] * (tap[i] - reflected);
            cursor[i] = cursor[i] + 1 == length[i] ? 0 : cursor[i] + 1;
        }
        float* frame = out + static_cast<size_t>(f) * static_cast<size_t>(channels);
        if (channels == 1)
            frame[0] += 0.25f * sum;
        else
            for (int c = 0; c < channels; ++c)
                frame[c] += (c % 2 == 0 ? tap[0] + tap[2] : tap[1] + tap[3]) * 0.5f;
    }
    // After the last send the tail runs for its decay time (to -60 dB) plus
    // one pass of the longest line, then the lines are quiet.
    const uint64_t tail = static_cast<uint64_t>(decay * static_cast<float>(sampleRate)) + length[kLines - 1];
    // Each block with a send restarts the full tail, and blocks without one count it down,
    // stopping at 0 instead of wrapping. At 48 kHz a decay of 1 second gives 48000 + 1873 = 49873
    // frames. The last line is the longest, as kLineFrames ascends.
    ringing = sent ? tail : (ringing > frames ? ringing - frames : 0);
    // Reached once per tail, since the next call without a send returns early; clearing the lines
    // lets a later send start from silence.
    if (ringing == 0)
        for (KitBuffer& line : lines)
            if (line.Data() != nullptr)
                std::memset(line.Data(), 0, line.Size() * sizeof(float));
}

Result System::CreateReverb(Reverb** reverb)
{
    if (reverb == nullptr)
        return kErrInvalidParam;
    *reverb = nullptr;
    SystemImpl* self = Impl(this);
    Guard guard(self->lock);
    if (!self->initialized)
        return kErrUninitialized;
    ReverbImpl* created = new ReverbImpl();
    if (created == nullptr)
        return kErrMemory;
    // The reverb's other methods reach the lock through this pointer, so it is set before the
    // reverb is listed or handed out.
    created->system = self;
    created->properties = ReverbPreset(0);
    self->reverbs.push_back(created);
    *reverb = created;
    return kOk;
}

Result Reverb::Release()
{
    ReverbImpl* self = Impl(this);
    // Copied out first because the guard unlocks the system after the reverb has been deleted.
    SystemImpl* system = self->system;
    Guard guard(system->lock);
    // Taken off the list before the delete, so code walking the list under the lock cannot meet a
    // freed reverb.
    system->reverbs.erase(std::remove(system->reverbs.begin(), system->reverbs.end(), self), system->reverbs.end());
    delete self;
    return kOk;
}

Result Reverb::Set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    // Finiteness is tested first, since NaN would pass both range comparisons below. Nothing is
    // stored until every check has passed, and a null position keeps the present one while the
    // distances change.
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance))
        return kErrInvalidFloat;
    if (minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    if (position != nullptr && (!std::isfinite(position->x) || !std::isfinite(position->y) || !std::isfinite(position->z)))
        return kErrInvalidFloat;
    ReverbImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (position != nullptr)
        self->position = *position;
    self->minDistance = minDistance;
    self->maxDistance = maxDistance;
    return kOk;
}

Result Reverb::Get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    ReverbImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (position != nullptr)
        *position = self->position;
    if (minDistance != nullptr)
        *minDistance = self->minDistance;
    if (maxDistance != nullptr)
        *maxDistance = self->maxDistance;
    return kOk;
}

Result Reverb::SetProperties(const ReverbProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    // No ranges are checked here; Process clamps decayTime itself when it mixes.
    return LockedSet(Impl(this), &ReverbImpl::properties, *properties);
}

Result Reverb::GetProperties(ReverbProperties* properties)
{
    return LockedGet(Impl(this), properties, &ReverbImpl::properties);
}

Result Reverb::SetActive(bool active)
{
    return LockedSet(Impl(this), &ReverbImpl::active, active);
}

Result Reverb::GetActive(bool* active)
{
    return LockedGet(Impl(this), active, &ReverbImpl::active);
}

Result Reverb::SetUserData(void* userData)
{
    return LockedSet(Impl(this), &ReverbImpl::userData, userData);
}

Result Reverb::GetUserData(void** userData)
{
    return LockedGet(Impl(this), userData, &ReverbImpl::userData);
}
} // namespace audiokit
