/*
 * Packs floats, unsigned integers and quaternions into tightly packed bit arrays and unpacks them
 * again. Packers fix the item count and bit size first, allocate the bytes from them, then place
 * each item through WritePackedBits. Unpackers check that the bytes hold the claimed items before
 * ReadPackedBits touches them. Both sides find an item by multiplying its index by the item width,
 * so the widths and the order of writing must match those of reading.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr const char* kCorruptPackedVectorMessage = "Corrupt packed bit vector: its bytes do not hold its items";

// The mask of a bit size up to 32, formed in 64 bits so that 32 is defined.
inline uint32_t PackedBitMask(uint32_t bits)
{
    // 32 bits give 0xFFFFFFFF and 0 bits give 0; a 32-bit shift by 32 would be undefined.
    return static_cast<uint32_t>((uint64_t{1} << bits) - 1);
}

// Writes the low `bits` bits of value at bit position into zeroed bytes.
inline void WritePackedBits(uint8_t* data, uint64_t position, uint32_t bits, uint32_t value)
{
    uint64_t byte = position >> 3;
    uint32_t shift = static_cast<uint32_t>(position & 7);
    // At most 32 bits shifted by up to 7 take 39, which is why the value is widened first. Writing
    // 19 in 5 bits at position 13 starts in byte 1 with shift 5: pending is 0x260, so byte 1
    // receives 0x60 and byte 2 receives 0x02.
    uint64_t pending = uint64_t{value & PackedBitMask(bits)} << shift;
    int32_t remaining = static_cast<int32_t>(bits + shift);
    while (remaining > 0)
    {
        // The OR keeps neighbouring items that share the byte, so each bit range may be written
        // only once. The loop stops at the last byte the item covers and so stays inside an
        // exactly sized array.
        data[byte++] |= static_cast<uint8_t>(pending);
        pending >>= 8;
        remaining -= 8;
    }
}

// The 8-byte load must give the same word as the byte-by-byte path, which puts the first byte
// lowest.
static_assert(std::endian::native == std::endian::little, "packed items are read as little-endian words");

// Reads `bits` bits (at most 32) at bit position from `size` bytes: one
// 8-byte load where eight bytes remain, else only the bytes the item covers.
inline uint32_t ReadPackedBits(const uint8_t* data, size_t size, uint64_t position, uint32_t bits)
{
    if (bits == 0)
        return 0;
    const uint64_t first = position >> 3;
    const uint32_t shift = static_cast<uint32_t>(position & 7);
    uint64_t gathered = 0;
    if (first + 8 <= size)
    {
        std::memcpy(&gathered, data + first, 8);
    }
    else
    {
        // At most 5 bytes. For 5 bits at shift 5 this is 17 >> 3 = 2, so an item at the end of the
        // array reads nothing beyond it.
        const uint32_t bytes = (shift + bits + 7) >> 3;
        for (uint32_t i = 0; i < bytes; ++i)
            gathered |= uint64_t{data[first + i]} << (8 * i);
    }
    return static_cast<uint32_t>(gathered >> shift) & PackedBitMask(bits);
}

inline bool PackedBytesHoldItems(size_t byteCount, uint64_t items, uint32_t bitSize)
{
    // The size limit is tested first because the masks and the 64-bit read window rely on it.
    // Surplus bytes are accepted.
    return bitSize <= 32 && byteCount >= GetPackedBitVectorByteCount(items, bitSize);
}

inline float ReadChunkedFloat(const float* source, uint32_t itemsPerChunk, uint32_t chunkStride, uint64_t item)
{
    // With 3 items per chunk and a stride of 32, item 5 is the third float of chunk 1, at byte 32
    // + 8 = 40. The copy through memcpy lets source data be unaligned.
    const uint8_t* chunk = reinterpret_cast<const uint8_t*>(source) + (item / itemsPerChunk) * chunkStride;
    float value;
    std::memcpy(&value, chunk + (item % itemsPerChunk) * sizeof(float), sizeof(float));
    return value;
}

// Gives 0 for 0, 3 for 5, 8 for 255 and 9 for 256.
uint32_t SignificantBits(uint32_t value)
{
    uint32_t bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

template <class T> void PackIntValues(PackedBitVectorInt& vector, const T* values, uint32_t count)
{
    // A first pass finds the width that all items share: 3, 9 and 4 need 4 bits each, 12 bits in
    // all, hence 2 bytes.
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = values[i] > largest ? values[i] : largest;
    const uint32_t bits = SignificantBits(largest);
    vector.m_NumItems = count;
    vector.m_BitSize = static_cast<uint8_t>(bits);
    // Old contents are dropped before resizing, since WritePackedBits ORs into whatever the bytes
    // already hold.
    vector.m_Data.clear_dealloc();
    vector.m_Data.resize_initialized(GetPackedBitVectorByteCount(count, bits));
    if (bits == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
        WritePackedBits(vector.m_Data.data(), uint64_t{i} * bits, bits, values[i]);
}

template <class T> void UnpackIntValues(const PackedBitVectorInt& vector, T* destination)
{
    CheckOrReturn(IsPackedBitVectorConsistent(vector), kCorruptPackedVectorMessage);
    const uint32_t bits = vector.m_BitSize;
    // Items of no bits are all 0, and hold no bytes at all: a stored vector
    // may claim as many as the read bounds allow.
    if (bits == 0)
    {
        std::fill_n(destination, vector.m_NumItems, T(0));
        return;
    }
    const uint8_t* data = vector.m_Data.data();
    const size_t size = vector.m_Data.size();
    // The bit position is computed in 64 bits because a large item count times the width can
    // exceed 32. The destination needs room for m_NumItems values.
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        destination[i] = static_cast<T>(ReadPackedBits(data, size, uint64_t{i} * bits, bits));
}

constexpr uint32_t kQuatHeaderBits = 3;
// The 3 header bits plus 9 + 10 + 10 component bits.
constexpr uint32_t kQuatBitsPerItem = 32;

// 9 bits for the component after the dropped one, 10 for the other two.
inline uint32_t QuatComponentBits(uint32_t component, uint32_t dropped)
{
    // The index wraps around: when component 3 is dropped, component 0 gets the 9 bits.
    return component == ((dropped + 1) & 3) ? 9 : 10;
}
} // namespace

bool IsPackedBitVectorConsistent(const PackedBitVectorFloat& vector)
{
    return PackedBytesHoldItems(vector.m_Data.size(), vector.m_NumItems, vector.m_BitSize);
}

bool IsPackedBitVectorConsistent(const PackedBitVectorInt& vector)
{
    return PackedBytesHoldItems(vector.m_Data.size(), vector.m_NumItems, vector.m_BitSize);
}

bool IsPackedBitVectorConsistent(const PackedBitVectorQuat& vector)
{
    // Quaternion vectors store no bit size, so the fixed width stands in for it.
    return PackedBytesHoldItems(vector.m_Data.size(), vector.m_NumItems, kQuatBitsPerItem);
}

void PackFloats(PackedBitVectorFloat& vector, const float* source, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t chunks, int bitSize,
                bool growWithRange)
{
    const uint64_t count = uint64_t{itemsPerChunk} * chunks;
    // Starting from opposite infinities lets the first number replace both bounds. A NaN fails
    // both comparisons and leaves them alone.
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (uint64_t i = 0; i < count; ++i)
    {
        const float x = ReadChunkedFloat(source, itemsPerChunk, chunkStride, i);
        minimum = x < minimum ? x : minimum;
        maximum = x > maximum ? x : maximum;
    }
    // No item (or only NaNs): everything unpacks to 0.
    if (!(minimum <= maximum))
        minimum = maximum = 0.0f;
    const float range = maximum - minimum;
    vector.m_NumItems = static_cast<uint32_t>(count);
    vector.m_Range = range;
    vector.m_Start = minimum;

    // The logarithm of an infinite range could not be converted to int, so only finite ranges grow
    // the size.
    if (range > 0.0f && growWithRange && std::isfinite(range))
    {
        // A range of 5 has a log2 of about 2.32 and adds 3 bits, turning 10 into 13. A range of 1
        // or less adds none.
        const int grow = static_cast<int>(std::ceil(std::log2(range)));
        if (grow > 0)
            bitSize += grow;
    }
    uint32_t bits = 0;
    // Growth comes before the cap, so the result stays within 0 to 24. Equal bounds need no bits,
    // as m_Start alone restores every value.
    if (minimum != maximum)
        bits = static_cast<uint32_t>(bitSize < 0 ? 0 : (bitSize > 24 ? 24 : bitSize));
    vector.m_BitSize = static_cast<uint8_t>(bits);
    vector.m_Data.clear_dealloc();
    vector.m_Data.resize_initialized(GetPackedBitVectorByteCount(count, bits));
    if (bits == 0)
        return;

    const uint32_t q = PackedBitMask(bits);
    const float invRange = range > 0.0f ? 1.0f / range : 0.0f;
    for (uint64_t i = 0; i < count; ++i)
    {
        float t = (ReadChunkedFloat(source, itemsPerChunk, chunkStride, i) - minimum) * invRange;
        // Written so that a NaN falls on 0.
        t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
        // Rounds to the nearest step, in double because a 24-bit code plus a half does not fit a
        // float's precision. With 8 bits over 0 to 1, 0.5 becomes 127.5 + 0.5 = 128 and unpacks to
        // about 0.502.
        uint32_t code = static_cast<uint32_t>(static_cast<double>(q) * t + 0.5);
        code = code < q ? code : q;
        WritePackedBits(vector.m_Data.data(), i * bits, bits, code);
    }
}

void UnpackFloats(const PackedBitVectorFloat& vector, float* destination, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t firstItem,
                  int32_t chunks)
{
    CheckOrReturn(IsPackedBitVectorConsistent(vector), kCorruptPackedVectorMessage);
    uint64_t chunkCount = 0;
    if (chunks >= 0)
        chunkCount = static_cast<uint64_t>(chunks);
    else if (itemsPerChunk != 0)
        chunkCount = (vector.m_NumItems >= firstItem ? vector.m_NumItems - firstItem : 0) / itemsPerChunk;
    CheckOrReturn(uint64_t{firstItem} + chunkCount * itemsPerChunk <= vector.m_NumItems,
                  "UnpackFloats: the request goes past the items of the packed vector");

    const uint32_t bits = vector.m_BitSize;
    // At 0 bits the mask is 0 and dividing by it would spoil the result. Each code then reads as
    // 0, so every value comes out as m_Start.
    const double scale = bits == 0 ? static_cast<double>(vector.m_Range) : static_cast<double>(vector.m_Range) / PackedBitMask(bits);
    const double start = vector.m_Start;
    const uint8_t* data = vector.m_Data.data();
    const size_t size = vector.m_Data.size();
    uint64_t position = uint64_t{firstItem} * bits;
    uint8_t* chunk = reinterpret_cast<uint8_t*>(destination);
    // Packed items follow one another without gaps; the stride applies only to the destination,
    // where bytes between chunks stay untouched.
    for (uint64_t c = 0; c < chunkCount; ++c, chunk += chunkStride)
    {
        float* out = reinterpret_cast<float*>(chunk);
        for (uint32_t i = 0; i < itemsPerChunk; ++i, position += bits)
        {
            const float value = static_cast<float>(scale * ReadPackedBits(data, size, position, bits) + start);
            std::memcpy(out + i, &value, sizeof(float));
        }
    }
}

void PackInts(PackedBitVectorInt& vector, const uint32_t* values, uint32_t count)
{
    PackIntValues(vector, values, count);
}

void PackInts(PackedBitVectorInt& vector, const uint16_t* values, uint32_t count)
{
    PackIntValues(vector, values, count);
}

void UnpackInts(const PackedBitVectorInt& vector, uint32_t* destination)
{
    UnpackIntValues(vector, destination);
}

void UnpackInts(const PackedBitVectorInt& vector, uint16_t* destination)
{
    UnpackIntValues(vector, destination);
}

uint32_t GetPackedInt(const PackedBitVectorInt& vector, uint32_t index)
{
    // The caller must guarantee both conditions, as there is no early return here like the one in
    // UnpackInts.
    DebugAssert(IsPackedBitVectorConsistent(vector) && index < vector.m_NumItems);
    return ReadPackedBits(vector.m_Data.data(), vector.m_Data.size(), uint64_t{index} * vector.m_BitSize, vector.m_BitSize);
}

void PackQuats(PackedBitVectorQuat& vector, const float* quaternions, uint32_t count)
{
    vector.m_NumItems = count;
    vector.m_Data.clear_dealloc();
    vector.m_Data.resize_initialized(GetPackedBitVectorByteCount(count, kQuatBitsPerItem));
    uint64_t position = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* q = quaternions + size_t{i} * 4;
        // Ties go to the lower index, since later components must be strictly larger to take over.
        uint32_t dropped = std::fabs(q[0]) >= std::fabs(q[1]) ? 0 : 1;
        if (std::fabs(q[2]) > std::fabs(q[dropped]))
            dropped = 2;
        if (std::fabs(q[3]) > std::fabs(q[dropped]))
            dropped = 3;
        const uint32_t header = dropped | (q[dropped] < 0.0f ? 4u : 0u);
        // The header goes first because the reader needs the dropped index to know the width of
        // each component that follows.
        WritePackedBits(vector.m_Data.data(), position, kQuatHeaderBits, header);
        position += kQuatHeaderBits;
        for (uint32_t component = 0; component < 4; ++component)
        {
            if (component == dropped)
                continue;
            const uint32_t bits = QuatComponentBits(component, dropped);
            float t = (q[component] + 1.0f) * 0.5f;
            t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
            // Codes are truncated, not rounded. For 0, 0, 0, 1 the header is 3, x is stored as 255
            // in 9 bits, and y and z as 511 in 10 bits.
            WritePackedBits(vector.m_Data.data(), position, bits, static_cast<uint32_t>(static_cast<float>(PackedBitMask(bits)) * t));
            position += bits;
        }
    }
}

void UnpackQuats(const PackedBitVectorQuat& vector, float* destination)
{
    CheckOrReturn(IsPackedBitVectorConsistent(vector), kCorruptPackedVectorMessage);
    const uint8_t* data = vector.m_Data.data();
    const size_t size = vector.m_Data.size();
    uint64_t position = 0;
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
    {
        const uint32_t header = ReadPackedBits(data, size, position, kQuatHeaderBits);
        position += kQuatHeaderBits;
        const uint32_t dropped = header & 3;
        double q[4] = {};
        double sum = 0.0;
        for (uint32_t component = 0; component < 4; ++component)
        {
            if (component == dropped)
                continue;
            const uint32_t bits = QuatComponentBits(component, dropped);
            // Maps code 0 to -1 and the largest code to 1. The 511 stored for a zero in 10 bits
            // returns as about -0.001.
            q[component] = ReadPackedBits(data, size, position, bits) / (PackedBitMask(bits) * 0.5) - 1.0;
            position += bits;
            sum += q[component] * q[component];
        }
        // The dropped component follows from unit length, so the input's own length is not kept.
        // Being the largest of a unit quaternion, its square is at least 1/4, which keeps the root
        // well away from 0. The root is positive, hence the sign bit in the header.
        q[dropped] = std::sqrt(1.0 - sum);
        if (header & 4)
            q[dropped] = -q[dropped];
        for (uint32_t component = 0; component < 4; ++component)
            destination[size_t{i} * 4 + component] = static_cast<float>(q[component]);
    }
}
