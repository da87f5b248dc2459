/*
 * Picks the shader variant for a requested keyword set and remembers the answer. Program::Create
 * turns serialized records into variants; SelectVariant then asks the cache, scores the variants
 * on a miss, creates the GPU program on demand and caches a usable result. Keyword sets that turn
 * out unusable are collected in m_Unsupported under m_Lock, and scoring passes over variants with
 * those sets. The cache holds plain pointers to variants, so removing variants empties it first.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include <bit>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
// Bucket counts must be powers of two, because positions are taken with a mask of count - 1;
// growth only doubles this value.
constexpr size_t kVariantCacheMinBuckets = 32;

ShaderKeywordSet AllOnesKeywordSet()
{
    ShaderKeywordSet set;
    for (uint64_t& word : set.words)
        word = ~uint64_t(0);
    return set;
}

// Marks a free bucket, so the set with every bit on can never be a stored key.
const ShaderKeywordSet kVariantCacheEmptyKey = AllOnesKeywordSet();

// Each requested keyword the variant has adds 1, and each one it has beyond the request costs 16.
// For a request of {1, 2, 3}, variant {1, 2} scores 2, the empty variant 0 and {1, 2, 9} scores 2
// - 16 = -14.
int32_t VariantScore(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested)
{
    int32_t matched = 0;
    int32_t extra = 0;
    for (int i = 0; i < 4; ++i)
    {
        matched += std::popcount(variant.words[i] & requested.words[i]);
        extra += std::popcount(variant.words[i] & ~requested.words[i]);
    }
    return matched - 16 * extra;
}

// A variant drawn in shadow passes: one of the keywords 5 to 7.
bool IsShadowVariant(const ShaderKeywordSet& keywords)
{
    // The low byte reaches 32 exactly when bit 5, 6 or 7 is set: 0x1F is 31 and fails, 0x20
    // passes. The mask keeps keywords from 8 upwards out of the comparison.
    return (keywords.words[0] & 0xFFu) >= 32u;
}
} // namespace

namespace Prismal
{
void AddUniqueKeywordSet(dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& keywords)
{
    if (!ContainsKeywordSet(list, keywords))
        list.push_back(keywords);
}

bool ContainsKeywordSet(const dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& keywords)
{
    for (const ShaderKeywordSet& entry : list)
        if (entry == keywords)
            return true;
    return false;
}

VariantCache::VariantCache()
{
    Rebuild(kVariantCacheMinBuckets);
}

VariantCache::~VariantCache()
{
    VELTO_FREE(kMemShader, m_Buckets);
}

uint32_t VariantCache::Hash(const ShaderKeywordSet& keywords)
{
    return ComputeXXHash32(keywords.words, sizeof(keywords.words), kXXHashDefaultSeed);
}

// Probes linearly until the key or a free bucket turns up; Insert keeps at least half the buckets
// free, so the loop ends. Asked for the all-ones set, it matches a free bucket and returns that
// bucket's null.
SubProgram* VariantCache::Find(const ShaderKeywordSet& keywords) const
{
    const size_t mask = m_BucketCount - 1;
    for (size_t i = Hash(keywords) & mask;; i = (i + 1) & mask)
    {
        const Bucket& bucket = m_Buckets[i];
        if (bucket.keywords == keywords)
            return bucket.subProgram;
        if (bucket.keywords == kVariantCacheEmptyKey)
            return nullptr;
    }
}

void VariantCache::Insert(const ShaderKeywordSet& keywords, SubProgram* subProgram)
{
    if (keywords == kVariantCacheEmptyKey)
        return;
    // Keeps the table at most half full. With 32 buckets the 17th entry gives 34 > 32, and the
    // size doubles once to 64.
    if ((m_Count + 1) * 2 > m_BucketCount)
    {
        size_t size = kVariantCacheMinBuckets;
        while (size <= (m_Count + 1) * 2)
            size *= 2;
        Rebuild(size);
    }
    const uint32_t hash = Hash(keywords);
    // Taken after the possible growth, since Rebuild changes the bucket count.
    const size_t mask = m_BucketCount - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask)
    {
        Bucket& bucket = m_Buckets[i];
        if (bucket.keywords == keywords)
        {
            bucket.subProgram = subProgram;
            return;
        }
        if (bucket.keywords == kVariantCacheEmptyKey)
        {
            bucket = {keywords, hash, subProgram};
            ++m_Count;
            return;
        }
    }
}

void VariantCache::Clear()
{
    VELTO_FREE(kMemShader, m_Buckets);
    // The fields are reset before Rebuild, which would otherwise move entries out of the freed
    // array.
    m_Buckets = nullptr;
    m_BucketCount = 0;
    m_Count = 0;
    Rebuild(kVariantCacheMinBuckets);
}

void VariantCache::Rebuild(size_t bucketCount)
{
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    m_Buckets = static_cast<Bucket*>(VELTO_MALLOC(kMemShader, bucketCount * sizeof(Bucket)));
    m_BucketCount = bucketCount;
    for (size_t i = 0; i < bucketCount; ++i)
        new (&m_Buckets[i]) Bucket{kVariantCacheEmptyKey, 0, nullptr};
    const size_t mask = bucketCount - 1;
    for (size_t b = 0; b < oldCount; ++b)
    {
        if (old[b].keywords == kVariantCacheEmptyKey)
            continue;
        // The stored hash saves computing it again: hash 40 sits at 8 in 32 buckets and at 40 in
        // 64. Keys are already unique, so only a free bucket is looked for.
        size_t i = old[b].hash & mask;
        while (!(m_Buckets[i].keywords == kVariantCacheEmptyKey))
            i = (i + 1) & mask;
        m_Buckets[i] = old[b];
    }
    VELTO_FREE(kMemShader, old);
}

Program::Program(int32_t stage, int32_t gpuProgramID) : m_GpuProgramID(gpuProgramID), m_Stage(stage)
{
}

Program::~Program()
{
    for (SubProgram* variant : m_Variants)
        DeleteSubProgram(variant);
}

Program* Program::Create(const SerializedProgram& program, int32_t stage, int32_t gpuProgramID, dynamic_array<int32_t>* passPropertyNames,
                         Shader* shader)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemShader, sizeof(Program), alignof(Program));
    Program* result = new (memory) Program(stage, gpuProgramID);
    result->m_Variants.reserve(program.m_SubPrograms.size());
    result->m_VariantKeywords.reserve(program.m_SubPrograms.size());
    // A record that yields no SubProgram is left out, so there can be fewer variants than records.
    for (const SerializedSubProgram& record : program.m_SubPrograms)
        if (SubProgram* subProgram = SubProgram::Create(record, passPropertyNames, shader))
            result->AddSubProgram(subProgram);
    return result;
}

void Program::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes visible before destruction.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~Program();
    VELTO_FREE(kMemShader, this);
}

// Takes ownership of the variant. One without a GPU program yet is kept, as SelectVariant creates
// it later, and the null renderer keeps everything. Otherwise an unsupported variant is deleted
// and only its keywords are remembered.
void Program::AddSubProgram(SubProgram* subProgram)
{
    m_Filled = true;
    GpuProgram* gpuProgram = subProgram->GetGpuProgram();
    if (gpuProgram == nullptr || gpuProgram->IsSupported() || GetCurrentGfxRenderer() == kGfxRendererNull)
    {
        // m_Variants and m_VariantKeywords run in parallel and must change together.
        m_Variants.push_back(subProgram);
        m_VariantKeywords.push_back(subProgram->GetKeywords());
        m_HasShadowVariants = m_HasShadowVariants || IsShadowVariant(subProgram->GetKeywords());
        return;
    }
    {
        ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
        m_Unsupported.push_back(subProgram->GetKeywords());
    }
    DeleteSubProgram(subProgram);
}

bool Program::IsUnsupportedLocked(const ShaderKeywordSet& keywords) const
{
    return ContainsKeywordSet(m_Unsupported, keywords);
}

SubProgram* Program::FindBestVariant(const ShaderKeywordSet& requested) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    // Starting from the minimum lets a variant with a negative score be chosen; on a tie the
    // earlier one stays.
    int32_t best = INT32_MIN;
    SubProgram* chosen = nullptr;
    for (size_t i = 0; i < m_Variants.size(); ++i)
    {
        const ShaderKeywordSet& keywords = m_VariantKeywords[i];
        if (IsUnsupportedLocked(keywords))
            continue;
        const int32_t score = VariantScore(keywords, requested);
        if (score > best)
        {
            best = score;
            chosen = m_Variants[i];
        }
    }
    return chosen;
}

SubProgram* Program::SelectVariant(Shader*, Pass*, const ShaderKeywordSet& requested, uint32_t, ShaderKeywordSet* failed, int32_t& status)
{
    status = kVariantSelectOK;
    // Nothing to select is not a failure: null is returned with an OK status.
    if (m_GpuProgramID == -1 && m_Variants.empty())
        return nullptr;
    const bool extensionKeywords =
        KeywordSetIntersectsPluginKeywords(requested) && AnyShaderCompilerExtensionHasVariantBit(static_cast<uint32_t>(m_Stage));
    if (SubProgram* cached = m_Cache.Find(requested))
    {
        // When extension keywords matter, a cached variant without any of them is not accepted and
        // the variants are scored again.
        if (!extensionKeywords || KeywordSetIntersectsPluginKeywords(cached->GetKeywords()))
            return cached;
    }
    SubProgram* variant = FindBestVariant(requested);
    if (variant == nullptr)
    {
        status = kVariantSelectFailed;
        return nullptr;
    }
    if (variant->GetGpuProgram() == nullptr)
        variant->CreateGpuProgram();
    const GpuProgram* gpuProgram = variant->GetGpuProgram();
    const bool usable = (gpuProgram != nullptr && gpuProgram->IsSupported()) || GetCurrentGfxRenderer() == kGfxRendererNull;
    if (!usable)
    {
        AddMissingVariant(requested);
        if (failed != nullptr)
        {
            // Only with failed given does the variant's own set join the unsupported ones, so that
            // a later selection passes over it.
            AddMissingVariant(variant->GetKeywords());
            *failed = variant->GetKeywords();
        }
        status = kVariantSelectFailed;
        // The variant is returned despite the failure, so callers must check status and not just
        // for null.
        return variant;
    }
    m_Cache.Insert(requested, variant);
    return variant;
}

void Program::AddMissingVariant(const ShaderKeywordSet& keywords)
{
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    AddUniqueKeywordSet(m_Unsupported, keywords);
}

bool Program::HoldsAnyVariantOf(const dynamic_array<ShaderKeywordSet>& keywordSets) const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    for (const ShaderKeywordSet& keywords : m_VariantKeywords)
        if (ContainsKeywordSet(keywordSets, keywords))
            return true;
    return false;
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& keywordSets)
{
    // Cleared before any deletion, because its buckets point at the variants.
    m_Cache.Clear();
    for (size_t i = 0; i < m_Variants.size();)
    {
        if (!ContainsKeywordSet(keywordSets, m_VariantKeywords[i]))
        {
            ++i;
            continue;
        }
        SubProgram* removed = m_Variants[i];
        // The last entry fills the gap and i stays put so that it is checked too: removing A from
        // [A, B, C] gives [C, B], and C is tested next.
        m_Variants[i] = m_Variants.back();
        m_VariantKeywords[i] = m_VariantKeywords.back();
        m_Variants.pop_back();
        m_VariantKeywords.pop_back();
        DeleteSubProgram(removed);
    }
}
} // namespace Prismal
