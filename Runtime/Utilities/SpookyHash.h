#pragma once

#include <cstddef>
#include <cstdint>

// SpookyHash V2: a 128-bit non-cryptographic hash of a byte range. The two
// 64-bit words are seeds on entry and the result on return, so successive calls
// chain values into one 128-bit hash (see Hash128 in Runtime/Utilities/Hash128.h).
// Messages of fewer than 192 bytes take the short path, longer ones the
// 96-byte block path. The incremental form (Init, Update..., Final) gives the
// same result as one call over the concatenated bytes.
class SpookyHash
{
public:
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
    // Hash128 with both seeds set to `seed`; the first word, or its low 32 bits.
    static uint64_t Hash64(const void* message, size_t length, uint64_t seed);
    static uint32_t Hash32(const void* message, size_t length, uint32_t seed);

    void Init(uint64_t seed1, uint64_t seed2);
    void Update(const void* message, size_t length);
    void Final(uint64_t* hash1, uint64_t* hash2) const;

    static constexpr size_t kNumVars = 12;
    static constexpr size_t kBlockSize = kNumVars * 8;
    static constexpr size_t kBufferSize = 2 * kBlockSize;

private:
    uint64_t m_Data[2 * kNumVars]; // bytes not yet mixed
    uint64_t m_State[kNumVars];
    size_t m_Length = 0;    // total bytes given to Update
    size_t m_Remainder = 0; // bytes held in m_Data
};
