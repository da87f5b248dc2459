/*
 * Runs a small radiosity solver on the CPU: direct light plus one gathered bounce per step for
 * systems, and spherical-harmonic coefficients for probe sets. Update and the enqueue calls become
 * commands that a dispatch thread runs in order, or that run at once on the caller's thread when
 * there is no thread group. An update lists the systems and probe sets that are due, shares them
 * out, and has each solved system write its own textures. m_StateMutex guards the lists and inputs
 * and is held for a whole update, while m_QueueMutex guards the command queue. Changed inputs
 * restart a system's step count, and a system that has run enough steps is skipped.
 */
#include "Host/GIKit/GIUpdateManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Host/GIKit/GIAlbedoBuffers.h"
#include "Host/GIKit/GeoHalf.h"

namespace Enlighten
{
namespace
{
// Form factors are stored for each pair of patches, so 4096 patches already mean 4096 x 4096 x 4
// bytes, or 64 MiB.
constexpr int32_t kMaxPatches = 4096;
// A system's output texels at most (1024 x 1024).
constexpr int64_t kMaxTexels = int64_t(1) << 20;

// +X, -X, +Y, -Y, +Z, -Z.
constexpr float kFaceAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Width and height are written only on success. The 64-bit product lets the texel limit be tested
// without overflow.
bool ReadSize(const GIDataBlock& block, int32_t& width, int32_t& height)
{
    if (block.m_DataStart == nullptr || block.m_Length < 8)
        return false;
    int32_t size[2];
    std::memcpy(size, block.m_DataStart, sizeof(size));
    if (size[0] <= 0 || size[1] <= 0 || static_cast<int64_t>(size[0]) * size[1] > kMaxTexels)
        return false;
    width = size[0];
    height = size[1];
    return true;
}

// A NaN or infinity in one patch would spread to the others through the gathered light, so values
// are checked once, when they are loaded.
bool AllFinite(const float* values, size_t count, float minimum)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]) || values[i] < minimum)
            return false;
    return true;
}

// Packs three channels as 9-bit mantissas with one shared 5-bit exponent in the top bits. For a
// largest channel of 1.0, frexp gives exponent 1, so shared is 16, scale is 1/256 and the mantissa
// is 256.
uint32_t EncodeRgb9e5(const float colour[3])
{
    // At this limit the exponent is 16, so shared is 31, the most that 5 bits hold, and the
    // mantissa is 65408 / 128 = 511.
    const float maxValue = 65408.0f;  // (511 / 512) x 2^16
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(colour[i]) ? std::clamp(colour[i], 0.0f, maxValue) : 0.0f;
    const float largest = std::max({c[0], c[1], c[2]});
    if (largest <= 0.0f)
        return 0;
    int exponent = 0;
    std::frexp(largest, &exponent);  // largest = m x 2^exponent, m in [0.5, 1)
    int shared = std::max(exponent, -15) + 15;
    double scale = std::ldexp(1.0, shared - 15 - 9);
    // Rounding can lift the largest mantissa to 512, which does not fit 9 bits. 0.9999 gives
    // 511.95, rounded to 512; doubling the scale turns it into 256 with the exponent one higher.
    if (std::floor(largest / scale + 0.5) >= 512.0)
    {
        scale *= 2.0;
        ++shared;
    }
    uint32_t m[3];
    for (int i = 0; i < 3; ++i)
        m[i] = std::min<uint32_t>(511, static_cast<uint32_t>(std::floor(c[i] / scale + 0.5)));
    return m[0] | (m[1] << 9) | (m[2] << 18) | (static_cast<uint32_t>(shared) << 27);
}

// Stores the colour divided by a common multiplier, with the multiplier in the fourth byte.
void EncodeRgbm(const float colour[3], uint8_t out[4])
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(colour[i]) ? std::clamp(colour[i], 0.0f, kRgbmRange) : 0.0f;
    const float largest = std::max({c[0], c[1], c[2]});
    // The multiplier is rounded up to a whole 255th, so that no channel divided by it exceeds 1. A
    // largest channel of half the range gives ceil(127.5) = 128 for the multiplier byte and 254
    // for the channel.
    const float m = std::ceil(largest / kRgbmRange * 255.0f) / 255.0f;
    if (m <= 0.0f)
    {
        std::memset(out, 0, 4);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(std::min(255.0f, std::floor(c[i] / (m * kRgbmRange) * 255.0f + 0.5f)));
    out[3] = static_cast<uint8_t>(std::floor(m * 255.0f + 0.5f));
}

// Looks up the attenuation between two table entries. At half the range, 1 / (1 + 14 x 0.25) x 15
// is 3.33, so the result lies a third of the way from entry 3 to entry 4, about 0.167 with the
// default table.
float Falloff(const float table[kLightFalloffEntries], float distance, float range)
{
    // Written as a negated test so that a NaN range also gives no light.
    if (!(range > 0.0f))
        return 0.0f;
    const float d = distance / range;
    const float x = 1.0f / (1.0f + 14.0f * d * d) * (kLightFalloffEntries - 1);
    // At distance 0 the position x is the last index itself; holding i one below it keeps i + 1
    // inside the table, and f = 1 then yields the last entry.
    const int i = std::min(static_cast<int>(x), kLightFalloffEntries - 2);
    const float f = x - static_cast<float>(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

// The nine real spherical-harmonic basis functions of bands 0 to 2 for a direction, which must be
// of unit length. The order here fixes the order of a probe's output coefficients.
void ShBasis(const float d[3], float y[kProbeCoefficients])
{
    y[0] = 0.282095f;
    y[1] = 0.488603f * d[1];
    y[2] = 0.488603f * d[2];
    y[3] = 0.488603f * d[0];
    y[4] = 1.092548f * d[0] * d[1];
    y[5] = 1.092548f * d[1] * d[2];
    y[6] = 0.315392f * (3.0f * d[2] * d[2] - 1.0f);
    y[7] = 1.092548f * d[0] * d[2];
    y[8] = 0.546274f * (d[0] * d[0] - d[1] * d[1]);
}

// Counterpart of GeoNew: the destructor is called by hand because the memory comes from the
// aligned allocator, not from plain new.
template <typename T>
void Destroy(T* object, const char* text)
{
    if (object == nullptr)
        return;
    object->~T();
    GEO_ALIGNED_FREE(object, text);
}
} // namespace

// The halves are copied in the machine's own byte order, which is enough for comparing ids.
GeoGuid GeoGuid::FromBytes(const uint8_t bytes[16])
{
    GeoGuid id;
    std::memcpy(&id.a, bytes, 8);
    std::memcpy(&id.b, bytes + 8, 8);
    return id;
}

void GetDefaultLightFalloffTable(float table[kLightFalloffEntries])
{
    // Entry i is read at 1 / (1 + 14 d^2) = i / 15, d the distance over the
    // range: 0 at and beyond the range (entries 0 and 1), 1 at the light.
    for (int i = 0; i < kLightFalloffEntries; ++i)
        table[i] = i <= 1 ? 0.0f : static_cast<float>(i - 1) / 14.0f;
}

// Light arriving at a point from one light. With a normal it is weighted by the cosine to the
// light; a null normal leaves that weight out, which is what the probes need. An unknown light
// type gives black.
void EvaluateLight(const InputLight& light, const float position[3], const float* normal, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    float dir[3] = {light.m_Direction[0], light.m_Direction[1], light.m_Direction[2]};
    const float length = std::sqrt(Dot(dir, dir));
    // A zero direction stays zero instead of becoming NaN.
    if (length > 0.0f)
        for (float& v : dir)
            v /= length;
    float toLight[3] = {-dir[0], -dir[1], -dir[2]};
    float attenuation = 1.0f;
    if (light.m_Type == kLightPoint || light.m_Type == kLightSpot)
    {
        float v[3] = {light.m_Position[0] - position[0], light.m_Position[1] - position[1], light.m_Position[2] - position[2]};
        const float distance = std::sqrt(Dot(v, v));
        // At the light's own position there is no direction to it, so the reverse of the light's
        // direction is kept.
        if (distance > 1e-6f)
            for (int i = 0; i < 3; ++i)
                toLight[i] = v[i] / distance;
        attenuation = Falloff(light.m_Falloff, distance, light.m_Range);
        if (light.m_Type == kLightSpot)
        {
            // The angle between the spot's axis and the line from the light to the point. The
            // light stores full cone angles, hence the halves below.
            const float cosAngle = -Dot(toLight, dir);
            const float cosOuter = std::cos(light.m_SpotAngle * 0.5f);
            const float cosInner = std::cos(light.m_InnerAngle * 0.5f);
            if (cosAngle <= cosOuter)
                attenuation = 0.0f;
            else if (cosAngle < cosInner)
                attenuation *= (cosAngle - cosOuter) / (cosInner - cosOuter);
        }
    }
    else if (light.m_Type != kLightDirectional)
        return;
    const float lambert = normal != nullptr ? std::max(0.0f, Dot(normal, toLight)) : 1.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = light.m_Colour[i] * attenuation * lambert;
}

// Writes the last solve to the textures: index 0 takes the irradiance, index 1 the patch normals.
// True means a new solve was waiting, even if no texture could take it. The caller must then call
// FinishUpdate, or the same solve is written again.
bool SolutionSpace::UpdateOutput()
{
    if (!m_NewSolve)
        return false;
    const size_t texels = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    for (int32_t index = 0; index < 2; ++index)
    {
        IGpuTextureUpdater* updater = m_Textures[index] != nullptr ? m_Textures[index]->GetUpdater() : nullptr;
        uint8_t* base = updater != nullptr ? static_cast<uint8_t*>(updater->GetTexturePointer()) : nullptr;
        // A texture without an updater or memory is passed over, and its valid flag stays as it
        // was.
        if (base == nullptr)
            continue;
        const int32_t rowBytes = updater->GetRowBytes();
        updater->BeginUpdate();
        for (size_t t = 0; t < texels; ++t)
        {
            // Rows are addressed by rowBytes, since a texture row can be longer than width x 4
            // bytes.
            uint8_t* texel = base + static_cast<size_t>(rowBytes) * (t / static_cast<size_t>(m_Width)) + (t % static_cast<size_t>(m_Width)) * 4;
            const int32_t patch = m_TexelPatch[t];
            if (index == 1)
            {
                uint8_t encoded[4] = {0, 0, 0, 0};
                if (patch >= 0)
                {
                    // Maps a component from -1..1 to a byte with rounding: -1 becomes 0, 0 becomes
                    // 128 and 1 becomes 255. Texels without a patch stay all zero, so the fourth
                    // byte tells the two apart.
                    for (int i = 0; i < 3; ++i)
                        encoded[i] = static_cast<uint8_t>(std::floor((m_Normals[static_cast<size_t>(patch) * 3 + i] * 0.5f + 0.5f) * 255.0f + 0.5f));
                    encoded[3] = 255;
                }
                std::memcpy(texel, encoded, 4);
                continue;
            }
            float colour[3] = {0, 0, 0};
            if (patch >= 0)
                for (int i = 0; i < 3; ++i)
                    colour[i] = m_Irradiance[static_cast<size_t>(patch) * 3 + i] * m_OutputScale;
            if (m_Format == kIrradianceOutputRgb9e5)
            {
                const uint32_t packed = EncodeRgb9e5(colour);
                std::memcpy(texel, &packed, 4);
            }
            else
                EncodeRgbm(colour, texel);
        }
        updater->EndUpdate();
        // Set after the texels are written, since IsOutputValid may be asked while an update is
        // running.
        m_Valid[index] = true;
    }
    return true;
}

void SolutionSpace::FinishUpdate()
{
    m_NewSolve = false;
}

bool SolutionSpace::IsOutputValid(int32_t index) const
{
    return index >= 0 && index < 2 && m_Valid[index].load();
}

bool SolutionSpace::IsConverged() const
{
    // The step count stands in for a measured error: enough steps without a change of input count
    // as converged.
    return m_StepsSinceChange.load() >= kConvergedAfterSteps;
}

CpuSystem::~CpuSystem() = default;

bool CpuSystem::UpdateOutput()
{
    SolutionSpace* space = m_SolutionSpace.load();
    if (space == nullptr)
        return false;
    const bool written = space->UpdateOutput();
    if (written)
        space->FinishUpdate();
    return written;
}

CpuUpdateManager::CpuUpdateManager(const UpdateManagerProperties& properties) : m_Properties(properties)
{
    // Without a thread group no dispatch thread is started, and Submit then runs each command on
    // the calling thread.
    if (m_Properties.m_ThreadGroup != nullptr)
    {
        m_Properties.m_ThreadGroup->CreateThreads();
        m_Dispatch = std::thread([this] { DispatchMain(); });
    }
}

// The manager frees its own memory, so it must come from the matching aligned allocator, and the
// pointer is dead after this call.
void CpuUpdateManager::Release()
{
    this->~CpuUpdateManager();
    GEO_ALIGNED_FREE(this, "CpuUpdateManager this");
}

CpuUpdateManager::~CpuUpdateManager()
{
    // The dispatch thread is joined first, so no command can still be using the systems destroyed
    // below.
    Stop();
    for (CpuSystem* system : m_Systems)
    {
        // A solution space still attached to a system goes with it here. One that no added system
        // holds is left to ReleaseSolutionSpaces.
        Destroy(system->m_SolutionSpace.load(), "SolutionSpace");
        Destroy(system, "CpuSystem");
    }
    for (ProbeSet* probeSet : m_ProbeSets)
        Destroy(probeSet, "ProbeSet");
    if (m_Properties.m_ThreadGroup != nullptr)
    {
        m_Properties.m_ThreadGroup->DestroyThreads();
        m_Properties.m_ThreadGroup->Release();
    }
}

CpuSystem* CpuUpdateManager::CreateSystem()
{
    return GeoNew<CpuSystem>("CpuSystem");
}

void CpuUpdateManager::Submit(std::function<void()> command)
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // Once Stop has set m_Quit, later commands run on the caller's thread instead of entering
        // a queue that nobody empties.
        if (m_Dispatch.joinable() && !m_Quit)
        {
            m_Queue.push_back(std::move(command));
            // Flush waits on the same signal as the dispatch thread, so waking a single waiter
            // could wake the wrong one.
            m_QueueSignal.notify_all();
            return;
        }
    }
    // Runs after the queue lock is released, so the command can itself submit another.
    command();
}

void CpuUpdateManager::DispatchMain()
{
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    for (;;)
    {
        m_QueueSignal.wait(lock, [this] { return m_Quit || !m_Queue.empty(); });
        // After a quit request the remaining commands still run, because the thread ends only when
        // it finds the queue empty.
        if (m_Queue.empty())
            return;
        std::function<void()> command = std::move(m_Queue.front());
        m_Queue.pop_front();
        // Raised under the same lock that takes the command off the queue, so IsBusy and Flush
        // cannot see an empty queue while a command is about to run.
        ++m_Running;
        // Commands run unlocked, so other threads can go on submitting during a long solve.
        lock.unlock();
        command();
        lock.lock();
        --m_Running;
        m_QueueSignal.notify_all();
    }
}

bool CpuUpdateManager::IsBusy()
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return !m_Queue.empty() || m_Running > 0;
}

// Waits until every submitted command has finished. Called from inside a queued command it would
// wait forever, because that command itself keeps m_Running above 0.
void CpuUpdateManager::Flush()
{
    std::unique_lock<std::mutex> lock(m_QueueMutex);
    m_QueueSignal.wait(lock, [this] { return m_Queue.empty() && m_Running == 0; });
}

void CpuUpdateManager::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Quit = true;
        m_QueueSignal.notify_all();
    }
    // The join is outside the lock, since the dispatch thread needs that lock to finish. After the
    // first call the thread is no longer joinable, so calling Stop again, as the destructor may,
    // does nothing more here.
    if (m_Dispatch.joinable())
        m_Dispatch.join();
}

void CpuUpdateManager::Update()
{
    Submit([this] { RunUpdate(); });
}

void CpuUpdateManager::RunUpdate()
{
    // Held for the whole update, worker time included. The solve functions run with it already
    // held and must not lock it themselves.
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_Pieces.clear();
    for (CpuSystem* system : m_Systems)
    {
        // The counter says how many more updates an object takes part in: 0 leaves it out, a
        // positive value drops by one each time, and a negative one never runs out. A counter of 2
        // gives two updates and then rests.
        const int32_t counter = system->m_UpdateCounter.load();
        if (counter == 0)
            continue;
        if (counter > 0)
            system->m_UpdateCounter.store(counter - 1);
        m_Pieces.push_back({system, nullptr});
    }
    for (ProbeSet* probeSet : m_ProbeSets)
    {
        const int32_t counter = probeSet->m_UpdateCounter.load();
        if (counter == 0)
            continue;
        if (counter > 0)
            probeSet->m_UpdateCounter.store(counter - 1);
        m_Pieces.push_back({nullptr, probeSet});
    }
    // Reset only after the list is complete, because this index is what gives out the pieces.
    m_NextPiece.store(0);
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    const int32_t workers = group != nullptr ? group->GetThreadCount() : 0;
    if (workers > 0 && !m_Pieces.empty())
    {
        std::vector<ThreadTask> tasks(static_cast<size_t>(workers));
        for (int32_t i = 0; i < workers; ++i)
            tasks[static_cast<size_t>(i)] = {this, nullptr, i};
        group->RunTasks(tasks.data());
    }
    // Whatever the workers left (none without a group) runs here.
    while (RunNextPiece(0))
    {
    }
    m_UpdateCount.fetch_add(1);
}

bool CpuUpdateManager::RunNextPiece(int32_t)
{
    // The atomic increment gives each index to one caller, so two threads never solve the same
    // piece. Calls beyond the end still raise the index, which the next update resets.
    const size_t index = m_NextPiece.fetch_add(1);
    if (index >= m_Pieces.size())
        return false;
    const Piece& piece = m_Pieces[index];
    // Exactly one of a piece's two pointers is set.
    if (piece.system != nullptr)
        SolveSystem(*piece.system);
    else
        SolveProbeSet(*piece.probeSet);
    return true;
}

// Null when no environment was assigned, or when the assigned id is not in the list. The pointer
// leads into m_Environments, so it holds only while m_StateMutex is held and the list is
// unchanged.
const CpuUpdateManager::Environment* CpuUpdateManager::FindEnvironment(bool has, const GeoGuid& id) const
{
    if (!has)
        return nullptr;
    for (const Environment& environment : m_Environments)
        if (environment.id == id)
            return &environment;
    return nullptr;
}

void CpuUpdateManager::DirectLight(const float position[3], const float* normal, const Environment* environment, float out[3]) const
{
    out[0] = out[1] = out[2] = 0.0f;
    for (const InputLight& light : m_Lights)
    {
        float arriving[3];
        EvaluateLight(light, position, normal, arriving);
        for (int i = 0; i < 3; ++i)
            out[i] += arriving[i];
    }
    if (environment == nullptr)
        return;
    float weightSum = 0.0f;
    float sky[3] = {0, 0, 0};
    for (int f = 0; f < 6; ++f)
    {
        // Each face counts by the cosine between its axis and the normal, and faces behind the
        // surface count nothing. A normal of (0.6, 0.8, 0) gives (0.6 x +X face + 0.8 x +Y face) /
        // 1.4.
        const float weight = normal != nullptr ? std::max(0.0f, Dot(normal, kFaceAxes[f])) : 1.0f;
        weightSum += weight;
        for (int i = 0; i < 3; ++i)
            sky[i] += weight * environment->faces[f][i];
    }
    if (weightSum > 0.0f)
        for (int i = 0; i < 3; ++i)
            out[i] += sky[i] / weightSum;
}

// Performs one solver step for a system. Inputs are averaged per patch, irradiance is gathered
// from the previous step's radiosity, and the new radiosity is stored for the next step. Each
// update thus adds one more bounce.
void CpuUpdateManager::SolveSystem(CpuSystem& system)
{
    SolutionSpace* space = system.m_SolutionSpace.load();
    // A space of another size would not match the texel buffers. Returning here leaves
    // m_FullUpdate set, so the request is still honoured once a fitting space is attached.
    if (space == nullptr || space->m_Width != system.m_Width || space->m_Height != system.m_Height)
        return;
    if (system.m_FullUpdate)
    {
        // Only a full update throws away the light gathered so far. Other changes restart the step
        // count but continue from the old radiosity.
        std::fill(space->m_Radiosity.begin(), space->m_Radiosity.end(), 0.0f);
        space->m_StepsSinceChange = 0;
        system.m_FullUpdate = false;
    }
    if (space->IsConverged())
        return;

    // Each patch's albedo and emission: the mean of its texels' values.
    const size_t patches = static_cast<size_t>(space->GetPatchCount());
    // Everything starts at zero, so without an albedo buffer the patches reflect nothing, and
    // without an emissive one they emit nothing.
    std::vector<float> albedo(patches * 3, 0.0f), emission(patches * 3, 0.0f), texelCount(patches, 0.0f);
    // Buffers whose header names another size are not used.
    auto texelsOf = [&](const void* buffer) -> const uint8_t* {
        int32_t width = 0, height = 0;
        if (!GetTexelBufferSize(buffer, width, height) || width != system.m_Width || height != system.m_Height)
            return nullptr;
        return static_cast<const uint8_t*>(buffer) + kTexelBufferHeaderBytes;
    };
    const uint8_t* albedoTexels = texelsOf(system.m_Albedo);
    const uint8_t* emissiveTexels = texelsOf(system.m_Emissive);
    for (size_t t = 0; t < space->m_TexelPatch.size(); ++t)
    {
        const int32_t patch = space->m_TexelPatch[t];
        if (patch < 0)
            continue;
        const size_t p = static_cast<size_t>(patch);
        texelCount[p] += 1.0f;
        for (int i = 0; i < 3; ++i)
        {
            if (albedoTexels != nullptr)
                albedo[p * 3 + i] += static_cast<float>(albedoTexels[t * 4 + i]) / 255.0f;
            if (emissiveTexels != nullptr)
            {
                uint16_t half;
                std::memcpy(&half, emissiveTexels + t * 8 + static_cast<size_t>(i) * 2, 2);
                const float value = Geo::GeoHalfToFloat(half);
                emission[p * 3 + i] += std::isfinite(value) ? std::max(0.0f, value) : 0.0f;
            }
        }
    }
    for (size_t p = 0; p < patches; ++p)
        if (texelCount[p] > 0.0f)
            for (int i = 0; i < 3; ++i)
            {
                albedo[p * 3 + i] /= texelCount[p];
                emission[p * 3 + i] /= texelCount[p];
            }

    // One bounce: irradiance from the direct light and the patches'
    // previous radiosity, then the new radiosity.
    const Environment* environment = FindEnvironment(system.m_HasEnvironment, system.m_EnvironmentId);
    const float bounce = m_Parameters.m_BounceScale;
    const bool hasFormFactors = !space->m_FormFactors.empty();
    for (size_t p = 0; p < patches; ++p)
    {
        float direct[3];
        DirectLight(&space->m_Positions[p * 3], &space->m_Normals[p * 3], environment, direct);
        for (int i = 0; i < 3; ++i)
        {
            float gathered = 0.0f;
            // Without form factors the patches do not light each other, and the irradiance is the
            // direct light alone.
            if (hasFormFactors)
                for (size_t q = 0; q < patches; ++q)
                    gathered += space->m_FormFactors[p * patches + q] * space->m_Radiosity[q * 3 + i];
            space->m_Irradiance[p * 3 + i] = direct[i] + bounce * gathered;
        }
    }
    // Updated only after every patch has its irradiance. Writing it inside the loop above would
    // make the result depend on the order of the patches.
    for (size_t k = 0; k < patches * 3; ++k)
        space->m_Radiosity[k] = emission[k] + albedo[k] * space->m_Irradiance[k];
    space->m_StepsSinceChange.fetch_add(1);
    // The scale is stored with the solve and applied when the texels are written, so it does not
    // feed back into the bounces.
    space->m_OutputScale = m_Parameters.m_IndirectOutputScale;
    space->m_NewSolve = true;
    system.UpdateOutput();
}

// Projects the environment and the lights onto the spherical-harmonic basis at each probe. There
// is no iteration, so one run after a change is enough and the set is then left alone until it is
// dirty again.
void CpuUpdateManager::SolveProbeSet(ProbeSet& probeSet)
{
    if (!probeSet.m_Dirty)
        return;
    const Environment* environment = FindEnvironment(probeSet.m_HasEnvironment, probeSet.m_EnvironmentId);
    const size_t probes = probeSet.m_Positions.size() / 3;
    for (size_t p = 0; p < probes; ++p)
    {
        float coefficients[3][kProbeCoefficients] = {};
        float basis[kProbeCoefficients];
        if (environment != nullptr)
            for (int f = 0; f < 6; ++f)
            {
                ShBasis(kFaceAxes[f], basis);
                for (int c = 0; c < 3; ++c)
                    for (int k = 0; k < kProbeCoefficients; ++k)
                        coefficients[c][k] += environment->faces[f][c] * basis[k] * (4.0f * 3.14159265f / 6.0f);
            }
        const float* position = &probeSet.m_Positions[p * 3];
        for (const InputLight& light : m_Lights)
        {
            float arriving[3];
            EvaluateLight(light, position, nullptr, arriving);
            // EvaluateLight returns only the amount of light, so its direction is worked out again
            // here. A light exactly at the probe leaves a zero vector.
            float toLight[3] = {-light.m_Direction[0], -light.m_Direction[1], -light.m_Direction[2]};
            if (light.m_Type != kLightDirectional)
                for (int i = 0; i < 3; ++i)
                    toLight[i] = light.m_Position[i] - position[i];
            const float length = std::sqrt(Dot(toLight, toLight));
            if (length > 0.0f)
                for (float& v : toLight)
                    v /= length;
            ShBasis(toLight, basis);
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < kProbeCoefficients; ++k)
                    coefficients[c][k] += arriving[c] * basis[k];
        }
        // Output is probe after probe, and within a probe all coefficients of one colour channel
        // before those of the next.
        std::memcpy(probeSet.m_Output + p * 3 * kProbeCoefficients, coefficients, sizeof(coefficients));
    }
    probeSet.m_Dirty = false;
    // Raised after the values are written, so a higher count marks a completed run.
    probeSet.m_OutputCounter.fetch_add(1);
}

// The caller must hold m_StateMutex. Systems keep their radiosity and solve on from it; probe sets
// are recomputed in full.
void CpuUpdateManager::InputsChanged()
{
    for (CpuSystem* system : m_Systems)
        if (SolutionSpace* space = system->m_SolutionSpace.load(); space != nullptr)
            space->m_StepsSinceChange = 0;
    for (ProbeSet* probeSet : m_ProbeSets)
        probeSet->m_Dirty = true;
}

// Creates a system that takes no part in updates until AddSystem accepts it.
CpuSystem* CpuUpdateManager::AllocateSystem(const InputWorkspace* workspace, const void*, int32_t)
{
    int32_t width = 0, height = 0;
    if (workspace == nullptr || !ReadSize(workspace->m_MainBlock, width, height))
        return nullptr;
    CpuSystem* system = CreateSystem();
    if (system == nullptr)
        return nullptr;
    system->m_Id = GeoGuid::FromBytes(workspace->systemId);
    system->m_Width = width;
    system->m_Height = height;
    return system;
}

bool CpuUpdateManager::AddSystem(CpuSystem* system)
{
    if (system == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (CpuSystem* added : m_Systems)
        if (added->m_Id == system->m_Id)
        {
            // A system with a known id is destroyed here, so after a false result the caller must
            // not use the pointer again.
            Destroy(system, "CpuSystem");
            return false;
        }
    m_Systems.push_back(system);
    return true;
}

// The system's solution space is not destroyed with it and still has to go through
// ReleaseSolutionSpaces.
void CpuUpdateManager::RemoveSystem(const GeoGuid& id)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i]->m_Id == id)
        {
            Destroy(m_Systems[i], "CpuSystem");
            m_Systems.erase(m_Systems.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

InputCounts CpuUpdateManager::GetInputCounts()
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    return m_Counts;
}

// The lock covers only the search. The pointer returned stays good until the system is removed.
CpuSystem* CpuUpdateManager::FindSystem(const GeoGuid& id)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (CpuSystem* system : m_Systems)
        if (system->m_Id == id)
            return system;
    return nullptr;
}

ProbeSet* CpuUpdateManager::FindProbeSet(const GeoGuid& id)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (ProbeSet* probeSet : m_ProbeSets)
        if (probeSet->m_Id == id)
            return probeSet;
    return nullptr;
}

// Builds a space from the core's main block, which is either just the 8-byte size or the size
// followed by a patch list. All data is checked before the space is created, so a failure leaves
// nothing to free.
SolutionSpace* CpuUpdateManager::AllocateSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance, IGpuTexture* directionality, int32_t format)
{
    if (core == nullptr || (format != kIrradianceOutputRgb9e5 && format != kIrradianceOutputRgbm))
        return nullptr;
    int32_t width = 0, height = 0;
    if (!ReadSize(core->m_MainBlock, width, height) || width != core->m_OutputWidth || height != core->m_OutputHeight)
        return nullptr;
    const int32_t wanted[2] = {format == kIrradianceOutputRgb9e5 ? kGpuTextureFormatRgb9e5 : kGpuTextureFormatRgba8, kGpuTextureFormatRgba8};
    IGpuTexture* textures[2] = {irradiance, directionality};
    for (int i = 0; i < 2; ++i)
    {
        IGpuTextureUpdater* updater = textures[i] != nullptr ? textures[i]->GetUpdater() : nullptr;
        // A texture that is null or has no updater passes, and UpdateOutput later leaves it out.
        if (updater != nullptr && !updater->IsFormatCompatible(wanted[i]))
        {
            Geo::GeoLog(Geo::kGeoLogError, "SetGpuTexture: incompatible texture format");
            return nullptr;
        }
    }

    // The patches: a patch list after the size, or one upward patch per
    // texel on the y = 0 plane.
    const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const uint8_t* data = static_cast<const uint8_t*>(core->m_MainBlock.m_DataStart);
    const size_t length = static_cast<size_t>(core->m_MainBlock.m_Length);
    int32_t count = 0;
    if (length != 8)
    {
        // The patch list's length is checked before anything is allocated.
        if (length < 12)
            return nullptr;
        std::memcpy(&count, data + 8, 4);
        if (count <= 0 || count > kMaxPatches)
            return nullptr;
        const size_t patches = static_cast<size_t>(count);
        // The length must match exactly: count, 24 bytes per patch, the form factor matrix, then
        // one index per texel. Two patches and four texels give 12 + 48 + 16 + 16 = 92 bytes.
        if (length != 12 + patches * 24 + patches * patches * 4 + texels * 4)
            return nullptr;
    }
    std::vector<float> positions, normals, formFactors;
    std::vector<int32_t> texelPatch(texels);
    if (length == 8)
    {
        positions.resize(texels * 3);
        normals.resize(texels * 3);
        for (size_t t = 0; t < texels; ++t)
        {
            positions[t * 3 + 0] = static_cast<float>(t % static_cast<size_t>(width)) + 0.5f;
            positions[t * 3 + 1] = 0.0f;
            positions[t * 3 + 2] = static_cast<float>(t / static_cast<size_t>(width)) + 0.5f;
            normals[t * 3 + 1] = 1.0f;
            texelPatch[t] = static_cast<int32_t>(t);
        }
    }
    else
    {
        const size_t patches = static_cast<size_t>(count);
        const uint8_t* cursor = data + 12;
        positions.resize(patches * 3);
        normals.resize(patches * 3);
        for (size_t p = 0; p < patches; ++p, cursor += 24)
        {
            std::memcpy(&positions[p * 3], cursor, 12);
            std::memcpy(&normals[p * 3], cursor + 12, 12);
        }
        formFactors.resize(patches * patches);
        std::memcpy(formFactors.data(), cursor, patches * patches * 4);
        cursor += patches * patches * 4;
        std::memcpy(texelPatch.data(), cursor, texels * 4);
        if (!AllFinite(positions.data(), positions.size(), -3.0e38f) || !AllFinite(normals.data(), normals.size(), -1.0f) ||
            !AllFinite(formFactors.data(), formFactors.size(), 0.0f))
            return nullptr;
        for (int32_t patch : texelPatch)
            if (patch < -1 || patch >= count)
                return nullptr;
    }

    SolutionSpace* space = GeoNew<SolutionSpace>("SolutionSpace");
    if (space == nullptr)
        return nullptr;
    space->m_Width = width;
    space->m_Height = height;
    space->m_Format = format;
    space->m_Textures[0] = irradiance;
    space->m_Textures[1] = directionality;
    // These two take their length from positions and so must come before it is moved away.
    space->m_Irradiance.assign(positions.size(), 0.0f);
    space->m_Radiosity.assign(positions.size(), 0.0f);
    space->m_Positions = std::move(positions);
    space->m_Normals = std::move(normals);
    space->m_FormFactors = std::move(formFactors);
    space->m_TexelPatch = std::move(texelPatch);
    return space;
}

void CpuUpdateManager::ReleaseSolutionSpaces(SolutionSpace** spaces, int32_t count)
{
    if (spaces == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (int32_t i = 0; i < count; ++i)
    {
        SolutionSpace* space = spaces[i];
        if (space == nullptr)
            continue;
        // The space is detached from the systems before it is destroyed, under the lock that an
        // update holds, so no solve can be using it. The slot is then set to null, which makes a
        // repeated call skip it.
        for (CpuSystem* system : m_Systems)
            if (system->m_SolutionSpace.load() == space)
                system->m_SolutionSpace.store(nullptr);
        Destroy(space, "SolutionSpace");
        spaces[i] = nullptr;
    }
}

ProbeSet* CpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, const void*, const float* positionsXyzw, int32_t positionCount,
                                             int32_t coefficients, void* output, int32_t outputBytes)
{
    // The probe count is limited before it is multiplied, so the byte count in the last test
    // cannot overflow.
    if (core == nullptr || core->m_NumProbes <= 0 || core->m_NumProbes > (INT32_MAX / kProbeOutputBytes) || positionsXyzw == nullptr ||
        positionCount < core->m_NumProbes || coefficients != kProbeCoefficients || output == nullptr ||
        outputBytes < core->m_NumProbes * kProbeOutputBytes)
        return nullptr;
    ProbeSet* probeSet = GeoNew<ProbeSet>("ProbeSet");
    if (probeSet == nullptr)
        return nullptr;
    probeSet->m_Id = GeoGuid::FromBytes(core->probeSetId);
    probeSet->m_Positions.resize(static_cast<size_t>(core->m_NumProbes) * 3);
    for (size_t p = 0; p < static_cast<size_t>(core->m_NumProbes); ++p)
        for (int i = 0; i < 3; ++i)
            probeSet->m_Positions[p * 3 + static_cast<size_t>(i)] = positionsXyzw[p * 4 + static_cast<size_t>(i)];
    // The output memory is not copied. It belongs to the caller and must stay in place as long as
    // updates can write to this probe set.
    probeSet->m_Output = static_cast<float*>(output);
    return probeSet;
}

bool CpuUpdateManager::AddProbeSet(ProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (ProbeSet* added : m_ProbeSets)
        if (added->m_Id == probeSet->m_Id)
            return false;
    m_ProbeSets.push_back(probeSet);
    return true;
}

// Meant for a probe set that was not added. The list is not searched, so an added one has to go
// through RemoveProbeSet.
void CpuUpdateManager::ReleaseProbeSet(ProbeSet* probeSet)
{
    if (probeSet != nullptr)
        Destroy(probeSet, "ProbeSet");
}

void CpuUpdateManager::RemoveProbeSet(const GeoGuid& id)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (size_t i = 0; i < m_ProbeSets.size(); ++i)
        if (m_ProbeSets[i]->m_Id == id)
        {
            Destroy(m_ProbeSets[i], "ProbeSet");
            m_ProbeSets.erase(m_ProbeSets.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void CpuUpdateManager::RemoveLight(const GeoGuid& id)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    const auto end = std::remove_if(m_Lights.begin(), m_Lights.end(), [&](const InputLight& light) { return light.m_Id == id; });
    // An unknown id changes nothing, so the systems do not start their steps again.
    if (end == m_Lights.end())
        return;
    m_Lights.erase(end, m_Lights.end());
    ++m_Counts.lightRemovals;
    InputsChanged();
}

// Reduces six faces of four floats per texel to one mean colour each. The fourth float is ignored,
// and negative or non-finite values count as 0.
bool CpuUpdateManager::SetEnvironment(const GeoGuid& id, int32_t resolution, const float* faces)
{
    if (faces == nullptr || resolution <= 0 || resolution > 1024)
        return false;
    Environment environment{id, {}};
    const size_t faceTexels = static_cast<size_t>(resolution) * static_cast<size_t>(resolution);
    for (size_t f = 0; f < 6; ++f)
    {
        double sum[3] = {0, 0, 0};
        for (size_t t = 0; t < faceTexels; ++t)
            for (size_t i = 0; i < 3; ++i)
            {
                const float value = faces[(f * faceTexels + t) * 4 + i];
                sum[i] += std::isfinite(value) ? std::max(0.0f, value) : 0.0f;
            }
        for (int i = 0; i < 3; ++i)
            environment.faces[f][i] = static_cast<float>(sum[i] / static_cast<double>(faceTexels));
    }
    // Taken only after the averaging, so a large environment does not hold up an update.
    std::lock_guard<std::mutex> lock(m_StateMutex);
    ++m_Counts.environmentSets;
    for (Environment& existing : m_Environments)
        if (existing.id == id)
        {
            existing = environment;
            InputsChanged();
            return true;
        }
    m_Environments.push_back(environment);
    InputsChanged();
    return true;
}

// Systems and probe sets keep the id they were given. They go without an environment until one is
// set under that id again.
void CpuUpdateManager::ClearEnvironment(const GeoGuid& id)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    ++m_Counts.environmentClears;
    for (size_t i = 0; i < m_Environments.size(); ++i)
        if (m_Environments[i].id == id)
        {
            m_Environments.erase(m_Environments.begin() + static_cast<std::ptrdiff_t>(i));
            InputsChanged();
            return;
        }
}

// Only sets a flag; SolveSystem acts on it in the next update that includes the system.
void CpuUpdateManager::MarkAllSystemsForFullUpdate()
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    ++m_Counts.fullUpdateRequests;
    for (CpuSystem* system : m_Systems)
        system->m_FullUpdate = true;
}

// Reaches only what has been added by now; systems and probe sets added later keep their own
// counter.
void CpuUpdateManager::SetAllUpdateCounters(int32_t counter)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    for (CpuSystem* system : m_Systems)
        system->m_UpdateCounter.store(counter);
    for (ProbeSet* probeSet : m_ProbeSets)
        probeSet->m_UpdateCounter.store(counter);
}

void CpuUpdateManager::SetSystemParameters(const SystemParameters& parameters)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_Parameters = parameters;
    ++m_Counts.parameterSets;
    InputsChanged();
}

void CpuUpdateManager::EnqueueUpdateLight(const InputLight& light)
{
    if (light.m_Type != kLightSpot && light.m_Type != kLightPoint && light.m_Type != kLightDirectional)
        return;
    // The light is captured by value, so the caller's copy may change or go away before the
    // command runs.
    Submit([this, light] {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        auto found = std::find_if(m_Lights.begin(), m_Lights.end(), [&](const InputLight& l) { return l.m_Id == light.m_Id; });
        if (found != m_Lights.end())
            *found = light;
        else
            m_Lights.push_back(light);
        ++m_Counts.lightUpdates;
        InputsChanged();
    });
}

// The target may be a system or a probe set, so both lists are searched. It is looked up when the
// command runs, and an id not added by then is dropped without notice.
void CpuUpdateManager::EnqueueSetEnvironmentId(const GeoGuid& target, const GeoGuid& environmentId)
{
    Submit([this, target, environmentId] {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        for (CpuSystem* system : m_Systems)
            if (system->m_Id == target)
            {
                system->m_EnvironmentId = environmentId;
                system->m_HasEnvironment = true;
                if (SolutionSpace* space = system->m_SolutionSpace.load(); space != nullptr)
                    space->m_StepsSinceChange = 0;
            }
        for (ProbeSet* probeSet : m_ProbeSets)
            if (probeSet->m_Id == target)
            {
                probeSet->m_EnvironmentId = environmentId;
                probeSet->m_HasEnvironment = true;
                probeSet->m_Dirty = true;
            }
    });
}

void CpuUpdateManager::EnqueueSetAlbedoData(const GeoGuid& id, const void* albedo, const void* emissive)
{
    Submit([this, id, albedo, emissive] {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        ++m_Counts.albedoUpdates;
        for (CpuSystem* system : m_Systems)
            if (system->m_Id == id)
            {
                // Only the pointers are kept, so both buffers must outlive their use by the
                // system. Changing texels in place does not restart a converged system; calling
                // this again does.
                system->m_Albedo = albedo;
                system->m_Emissive = emissive;
                if (SolutionSpace* space = system->m_SolutionSpace.load(); space != nullptr)
                    space->m_StepsSinceChange = 0;
            }
    });
}

// The command writes into info later, so info and its buffer must stay alive until it has run;
// Flush waits for that.
void CpuUpdateManager::EnqueueCopyInputLightingBuffer(CopyInputLightingBufferInfo* info)
{
    if (info == nullptr)
        return;
    Submit([this, info] {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        info->copied = false;
        for (CpuSystem* system : m_Systems)
        {
            int32_t width = 0, height = 0;
            if (system->m_Id != info->systemId || info->buffer == nullptr || !GetTexelBufferSize(system->m_Albedo, width, height))
                continue;
            const int64_t bytes = kTexelBufferHeaderBytes + static_cast<int64_t>(width) * height * 4;
            // The caller's size must match exactly, header included: a 64 x 64 buffer takes 16 +
            // 16384 = 16400 bytes. Otherwise copied stays false.
            if (bytes != info->bufferBytes)
                continue;
            std::memcpy(info->buffer, system->m_Albedo, static_cast<size_t>(bytes));
            info->copied = true;
        }
    });
}

void GeoDeleteMemory(void* memory, const char* text)
{
    GEO_ALIGNED_FREE(memory, text);
}
} // namespace Enlighten
