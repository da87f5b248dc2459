/*
 * Chooses a target mip for each streaming texture and lists which textures to load or drop next.
 * TextureStreamingJob runs four steps in a fixed order, because each reads what the one before it
 * wrote: EvaluateBatch refreshes one batch of entries, MergeBatchMips folds the batches into one
 * result per texture, ApplyMemoryBudget sorts the results and fits them to the budget, and
 * BuildMipRequestList walks that order. The streaming data is only read; results and statistics
 * are written. Batch entries live on in the results between runs, so one batch per run is enough
 * to keep targets for all renderers.
 */
#include "Runtime/Streaming/TextureStreamingJob.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float kInsideSquaredDistance = 1e-6f;
// The largest value that fits the low 24 bits of a sort key, 2^24 - 1, which a float still holds
// exactly.
constexpr float kMaxKeyDistance = 16777215.0f;
constexpr double kPi = 3.14159265358979323846;

// Adds up, per axis, the square of how far the point lies outside the box, so a point inside gives
// 0. For a box from 0 to 2 on each axis and the point (5, 1, -1) the parts are 3, 0 and 1, giving
// 10.
float SquaredDistanceToBox(const Vector3f& point, const AABB& box)
{
    const Vector3f minimum = box.GetMin();
    const Vector3f maximum = box.GetMax();
    float sum = 0.0f;
    const float p[3] = {point.x, point.y, point.z};
    const float lo[3] = {minimum.x, minimum.y, minimum.z};
    const float hi[3] = {maximum.x, maximum.y, maximum.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const float outside = p[axis] < lo[axis] ? lo[axis] - p[axis] : p[axis] > hi[axis] ? p[axis] - hi[axis] : 0.0f;
        sum += outside * outside;
    }
    return sum;
}

// The coarsest mip allowed, used as a start value that later minimums can only lower. With limits
// 0 and 2 the clamp turns 127 into 2. minimumMip must not exceed maximumMip, or std::clamp is
// undefined.
uint8_t MaximumMipEntry(const TextureStreamingJobData& job)
{
    return static_cast<uint8_t>(std::clamp<int>(kStreamingNoMip, job.minimumMip, job.maximumMip));
}

bool IsActive(const TextureStreamingJobData& job, int texture)
{
    return job.data->textures[static_cast<size_t>(texture)].active;
}

// Recomputes the entries of job.batch and leaves the other batches alone, apart from fitting them
// to the current texture count. Without cameras the batch's entries stay at FLT_MAX and the
// coarsest mip.
void EvaluateBatch(TextureStreamingJobData& job)
{
    const TextureStreamingData& data = *job.data;
    TextureStreamingResults& results = *job.results;
    const size_t textureCount = data.textures.size();
    const int perBatch = std::max(data.renderersPerBatch, 1);
    // Rounds up, so 5 renderers at 2 per batch make 3 batches; with no renderers there is still
    // one.
    const int batchCount = std::max(1, static_cast<int>((data.renderers.size() + perBatch - 1) / perBatch));
    results.batches.resize(static_cast<size_t>(batchCount));
    for (std::vector<StreamingBatchEntry>& batch : results.batches)
        batch.resize(textureCount, StreamingBatchEntry{FLT_MAX, MaximumMipEntry(job)});
    if (job.batch < 0 || job.batch >= batchCount)
        return;
    std::vector<StreamingBatchEntry>& entries = results.batches[static_cast<size_t>(job.batch)];
    // The batch starts afresh, because the minimum taken below could otherwise never let a mip
    // become coarser again.
    std::fill(entries.begin(), entries.end(), StreamingBatchEntry{FLT_MAX, MaximumMipEntry(job)});
    const size_t first = static_cast<size_t>(job.batch) * static_cast<size_t>(perBatch);
    const size_t last = std::min(first + static_cast<size_t>(perBatch), data.renderers.size());
    for (const StreamingCamera& camera : job.cameras)
    {
        const float factor = ComputeStreamingCameraFactor(camera);
        for (size_t r = first; r < last; ++r)
        {
            const StreamingRenderer& renderer = data.renderers[r];
            const float squaredDistance = SquaredDistanceToBox(camera.position, renderer.bounds);
            for (const StreamingTextureRef& ref : renderer.textures)
            {
                // The range tests must come before IsActive, which indexes without checking. A
                // reference can also outlive its texture, whose slot is then inactive.
                if (ref.texture < 0 || static_cast<size_t>(ref.texture) >= textureCount || !IsActive(job, ref.texture))
                    continue;
                const StreamingTexture& texture = data.textures[static_cast<size_t>(ref.texture)];
                const int mip = ComputeRendererTextureMip(squaredDistance, texture.texelCount, factor, ref.metric, camera.mipBias,
                                                          job.minimumMip, job.maximumMip);
                StreamingBatchEntry& entry = entries[static_cast<size_t>(ref.texture)];
                // The finest mip asked for by any camera or renderer of the batch wins.
                entry.mip = static_cast<uint8_t>(std::min<int>(entry.mip, mip));
                entry.distance = squaredDistance;
            }
        }
    }
}

// Coarsens budgetedMip one level at a time until total fits. Each pass admits one more priority:
// with priorities -1 and 2 the first may lose three levels in passes -1, 0 and 1 before the second
// is touched at all.
void ReduceMipsToBudget(TextureStreamingJobData& job, uint64_t& total)
{
    const TextureStreamingData& data = *job.data;
    TextureStreamingResults& results = *job.results;
    int threshold = 256;
    // Inactive slots count too, which can only start the threshold lower and cost some idle
    // passes.
    for (const StreamingTexture& texture : data.textures)
        threshold = std::min<int>(threshold, texture.priority);
    while (total > job.budget)
    {
        bool changed = false;
        bool skipped = false;
        // Runs from the end of the order, where low priorities and large distances sort, and
        // retests total so that it stops as soon as the budget is met.
        for (size_t i = results.sortedOrder.size(); i-- > 0 && total > job.budget;)
        {
            const int index = results.sortedOrder[i];
            const StreamingTexture& texture = data.textures[static_cast<size_t>(index)];
            StreamingTextureResult& result = results.textures[static_cast<size_t>(index)];
            const int mip = result.budgetedMip;
            // Level 8 is the last one in the memory table, so a texture there cannot be coarsened
            // further.
            if (mip > 7 || !texture.active)
                continue;
            if (texture.priority > threshold)
            {
                skipped = true;
                continue;
            }
            if (mip < job.maximumMip)
            {
                result.budgetedMip = static_cast<uint8_t>(mip + 1);
                total = total + texture.Memory(mip + 1) - texture.Memory(mip);
                changed = true;
            }
        }
        // A pass that changed nothing still has to continue if it skipped a higher priority. With
        // neither, no texture can give up more and total may stay above the budget.
        if (!changed && !skipped)
            break;
        ++threshold;
    }
}

// Used when the desired mips already fit: spare budget lets a texture keep a finer mip it has
// requested or loaded, so detail is not dropped without need. Called with total at or below the
// budget, and keeps it there.
void KeepRequestedMips(TextureStreamingJobData& job, uint64_t& total)
{
    const TextureStreamingData& data = *job.data;
    TextureStreamingResults& results = *job.results;
    for (int index : results.sortedOrder)
    {
        const StreamingTexture& texture = data.textures[static_cast<size_t>(index)];
        StreamingTextureResult& result = results.textures[static_cast<size_t>(index)];
        if (!texture.active || texture.requestedMip == kStreamingNoMip)
            continue;
        const int requested = texture.requestedMip;
        const int budgeted = result.budgetedMip;
        if (requested >= budgeted)
            continue;
        const uint64_t candidate = total + texture.Memory(requested) - texture.Memory(budgeted);
        // The first texture that does not fit ends the walk, so later ones in the order do not
        // overtake it.
        if (candidate > job.budget)
            break;
        result.budgetedMip = static_cast<uint8_t>(requested);
        total = candidate;
    }
}

bool HasNoRequest(const StreamingTexture& texture)
{
    return texture.requestedMip == texture.loadedMip;
}

// Searches backwards for a texture that holds more detail than its budget allows and has no
// request outstanding. Returns a position in sortedOrder, not a texture index, or -1; a start of
// -1 is valid and finds nothing.
int FindMipDropCandidate(const TextureStreamingJobData& job, int from)
{
    const TextureStreamingResults& results = *job.results;
    for (int i = from; i >= 0; --i)
    {
        const int index = results.sortedOrder[static_cast<size_t>(i)];
        const StreamingTexture& texture = job.data->textures[static_cast<size_t>(index)];
        if (texture.active && HasNoRequest(texture) && texture.loadedMip < results.textures[static_cast<size_t>(index)].budgetedMip)
            return i;
    }
    return -1;
}

// The forward counterpart of FindMipDropCandidate: finds a texture whose budget allows a finer mip
// than it has loaded. The comparisons are opposite, so no texture is both a load and a drop.
int FindMipLoadCandidate(const TextureStreamingJobData& job, int from)
{
    const TextureStreamingResults& results = *job.results;
    for (int i = from; i < static_cast<int>(results.sortedOrder.size()); ++i)
    {
        const int index = results.sortedOrder[static_cast<size_t>(i)];
        const StreamingTexture& texture = job.data->textures[static_cast<size_t>(index)];
        if (texture.active && HasNoRequest(texture) && results.textures[static_cast<size_t>(index)].budgetedMip < texture.loadedMip)
            return i;
    }
    return -1;
}
} // namespace

// For 1080 pixels and 90 degrees the half angle is 45 degrees, its tangent 1, the scale 540 and
// the factor 291600. It is squared to match squared distances, which saves a square root per
// renderer.
float ComputeStreamingCameraFactor(const StreamingCamera& camera)
{
    const double halfAngle = static_cast<double>(camera.fieldOfView) / 360.0 * 2.0 * kPi * 0.5;
    const double scale = static_cast<double>(camera.pixelHeight) * 0.5 / std::tan(halfAngle);
    return static_cast<float>(scale * scale);
}

// Halving the logarithm undoes the squared distance, so doubling the distance adds one mip. With
// squared distance 100, 1048576 texels, factor 291600, metric 1 and no bias the logarithm is about
// 8.49, half of it 4.24, and the level 4 before clamping.
int ComputeRendererTextureMip(float squaredDistance, float texelCount, float cameraFactor, float metric, float mipBias, int minimumMip,
                              int maximumMip)
{
    float mip = 0.0f;
    if (squaredDistance >= kInsideSquaredDistance)
        mip = 0.5f * std::log2(squaredDistance * texelCount / (cameraFactor * metric)) + mipBias;
    // NaN or infinities (a zero metric or factor) read as the ends.
    int level = 0;
    // Huge values are caught before the cast, since converting a float outside the range of int is
    // undefined.
    if (std::isnan(mip))
        level = maximumMip;
    else if (mip >= 1e6f)
        level = maximumMip;
    else if (mip <= -1e6f)
        level = minimumMip;
    else
        level = static_cast<int>(std::floor(mip));
    // The upper limit is raised to the minimum if needed, as std::clamp requires ordered bounds.
    return std::clamp(level, minimumMip, std::max(minimumMip, maximumMip));
}

// Smaller keys come first: priority 127 gives a top byte of 0 and -128 gives 255, so priority
// outweighs distance. Priority 0 at squared distance 100 gives 127 * 2^24 + 100. Fractions are cut
// off, and squared distances from 16777215 up share one value.
uint32_t MakeStreamingSortKey(int8_t priority, float squaredDistance)
{
    const float clamped = std::isnan(squaredDistance) ? kMaxKeyDistance : std::clamp(squaredDistance, 0.0f, kMaxKeyDistance);
    return (static_cast<uint32_t>(127 - static_cast<int>(priority)) << 24) | static_cast<uint32_t>(clamped);
}

// Rebuilds the per-texture results from nothing, taking the minimum over fresh and older batches
// alike. A texture no batch refers to keeps the coarsest mip. budgetedMip starts equal to
// desiredMip for ApplyMemoryBudget to adjust.
void MergeBatchMips(TextureStreamingJobData& job)
{
    TextureStreamingResults& results = *job.results;
    const size_t textureCount = job.data->textures.size();
    results.textures.assign(textureCount, StreamingTextureResult{FLT_MAX, MaximumMipEntry(job), MaximumMipEntry(job), 0});
    for (const std::vector<StreamingBatchEntry>& batch : results.batches)
    {
        for (size_t t = 0; t < textureCount && t < batch.size(); ++t)
        {
            StreamingTextureResult& result = results.textures[t];
            result.distance = std::min(batch[t].distance, result.distance);
            result.desiredMip = std::min(batch[t].mip, result.desiredMip);
            result.budgetedMip = result.desiredMip;
        }
    }
}

void ApplyMemoryBudget(TextureStreamingJobData& job)
{
    const TextureStreamingData& data = *job.data;
    TextureStreamingResults& results = *job.results;
    const uint64_t base = job.nonStreamedMemory;
    uint64_t full = base;
    uint64_t desired = base;
    uint64_t current = base;
    for (size_t t = 0; t < data.textures.size(); ++t)
    {
        const StreamingTexture& texture = data.textures[t];
        StreamingTextureResult& result = results.textures[t];
        // Inactive slots get a key as well, because the sorted order holds every slot.
        result.sortKey = MakeStreamingSortKey(texture.priority, result.distance);
        if (!texture.active)
            continue;
        full += texture.Memory(0);
        desired += texture.Memory(result.desiredMip);
        current += texture.Memory(texture.loadedMip);
    }
    results.sortedOrder.resize(data.textures.size());
    for (size_t t = 0; t < data.textures.size(); ++t)
        results.sortedOrder[t] = static_cast<int>(t);
    std::sort(results.sortedOrder.begin(), results.sortedOrder.end(),
              [&results](int a, int b)
              {
                  const uint32_t ka = results.textures[static_cast<size_t>(a)].sortKey;
                  const uint32_t kb = results.textures[static_cast<size_t>(b)].sortKey;
                  // std::sort is not stable, so the index breaks ties and equal keys keep the same
                  // order from run to run.
                  return ka != kb ? ka < kb : a < b;
              });
    uint64_t total = desired;
    if (job.budget < desired)
        ReduceMipsToBudget(job, total);
    else
        KeepRequestedMips(job, total);
    job.statNonStreamedMemory = base;
    job.statBudget = job.budget;
    job.statCurrentMemory = current;
    job.statDesiredMemory = desired;
    job.statBudgetedMemory = total;
    job.statFullMemory = full;
}

// Fills the request list with loads in sorted order and puts drops in front of a load when memory
// is short. With 10 bytes free, a load costing 30 and a drop returning 24, the drop goes first and
// leaves 34, then the load leaves 4.
void BuildMipRequestList(TextureStreamingJobData& job)
{
    const TextureStreamingData& data = *job.data;
    TextureStreamingResults& results = *job.results;
    const int capacity = std::max(job.requestCapacity, 0);
    results.requests.assign(static_cast<size_t>(capacity), -1);
    results.requestCount = 0;
    // Signed, because loaded textures can exceed the budget and leave a negative amount.
    int64_t free = static_cast<int64_t>(job.budget) - static_cast<int64_t>(job.statCurrentMemory);
    for (const StreamingTexture& texture : data.textures)
    {
        // Requests under way are counted as if finished: their growth is taken off, and the memory
        // a pending drop will return is added.
        if (texture.active && !HasNoRequest(texture))
            free -= static_cast<int64_t>(texture.Memory(texture.requestedMip)) - static_cast<int64_t>(texture.Memory(texture.loadedMip));
    }
    const int count = static_cast<int>(results.sortedOrder.size());
    int drop = FindMipDropCandidate(job, count - 1);
    int load = FindMipLoadCandidate(job, 0);
    auto costOf = [&](int position)
    {
        const int index = results.sortedOrder[static_cast<size_t>(position)];
        const StreamingTexture& texture = data.textures[static_cast<size_t>(index)];
        return static_cast<int64_t>(texture.Memory(results.textures[static_cast<size_t>(index)].budgetedMip)) -
               static_cast<int64_t>(texture.Memory(texture.loadedMip));
    };
    int64_t cost = load >= 0 ? costOf(load) : 0;
    const int limit = std::min(count, capacity);
    for (int step = 0; step < limit; ++step)
    {
        // Once no drops are left, loads go ahead even if they exceed the free amount.
        if (load >= 0 && (free >= cost || drop < 0))
        {
            results.requests[static_cast<size_t>(results.requestCount++)] = results.sortedOrder[static_cast<size_t>(load)];
            free -= cost;
            load = FindMipLoadCandidate(job, load + 1);
            cost = load >= 0 ? costOf(load) : 0;
        }
        else if (drop >= 0)
        {
            results.requests[static_cast<size_t>(results.requestCount++)] = results.sortedOrder[static_cast<size_t>(drop)];
            free -= costOf(drop); // a drop's cost is negative: memory comes back
            drop = FindMipDropCandidate(job, drop - 1);
        }
        else
        {
            break;
        }
    }
}

void TextureStreamingJob(TextureStreamingJobData& job)
{
    if (job.data != nullptr && job.results != nullptr)
    {
        EvaluateBatch(job);
        MergeBatchMips(job);
        ApplyMemoryBudget(job);
        BuildMipRequestList(job);
    }
    // Runs even if the steps were skipped, and comes last because giving up the reference may free
    // the data they read. The statistics stay in the job data for the caller.
    if (job.releaseData != nullptr)
    {
        job.releaseData(job.dataHolder);
        job.releaseData = nullptr;
        job.dataHolder = nullptr;
        job.data = nullptr;
    }
}
