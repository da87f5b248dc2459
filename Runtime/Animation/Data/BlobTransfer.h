#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animation/Data/BlobVector.h"
#include "Runtime/Animation/Data/OffsetPtr.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AnimationBlobWriter.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Serialize/SwapEndian.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Animation blobs: trees of plain records joined by OffsetPtrs. Every blob
// record states its fields once, in a member template Transfer(transfer) that
// calls only the Blob* steps below (BlobValue, BlobPtr, BlobArray, BlobAlign,
// BlobVersion); the steps pick the behaviour of each of the six transfers:
// the type-tree builder, the type-converting reader, the binary reader and
// writer, the image sizer (AnimationBlobSizer) and the image writer
// (AnimationBlobWriter). VELTO_BLOB_TRANSFERS() gives a record the six named
// routines (TransferTypeTree .. TransferBlobWrite) over its field list.
//
// Reading and writing allocate through the blob allocator the owner puts in
// the transfer's user data (a gestalo::memory::RuntimeBaseAllocator).
namespace gestalo
{
using memory::RuntimeBaseAllocator;

// Mode 5: the bytes a record takes in an image, its pointees and elements
// left out.
class AnimationBlobSizer
{
public:
    void Add(size_t bytes, size_t alignment)
    {
        RoundUp(alignment);
        m_Size += bytes;
    }
    void RoundUp(size_t alignment) { m_Size = (m_Size + alignment - 1) & ~(alignment - 1); }
    size_t GetSize() const { return m_Size; }

private:
    size_t m_Size = 0;
};

namespace blob_detail
{
template <class T> struct IsOffsetPtr : std::false_type
{
};
template <class T> struct IsOffsetPtr<OffsetPtr<T>> : std::true_type
{
};

template <class T> constexpr bool kIsFourByte = std::is_same_v<T, float> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>;
template <class T> constexpr bool kIsVector = std::is_same_v<T, float3> || std::is_same_v<T, float4>;
template <class T> constexpr bool kIsBasic = kIsFourByte<T> || std::is_same_v<T, bool>;

template <class TF> constexpr bool kIsTypeTree = std::is_same_v<TF, TypeTreeBuilder>;
template <class TF> constexpr bool kIsSafeRead = std::is_same_v<TF, SafeReader>;
template <class TF> constexpr bool kIsBinaryRead = std::is_same_v<TF, StreamBinaryReader>;
template <class TF> constexpr bool kIsBinaryWrite = std::is_same_v<TF, StreamBinaryWriter>;
template <class TF> constexpr bool kIsSizer = std::is_same_v<TF, AnimationBlobSizer>;
template <class TF> constexpr bool kIsImageWriter = std::is_same_v<TF, AnimationBlobWriter>;

// The bytes one element takes in the binary stream at least (the binary
// reader refuses counts the bytes left cannot hold).
template <class E> constexpr uint64_t StoredElementSize()
{
    if constexpr (kIsBasic<E>)
        return sizeof(E);
    else if constexpr (std::is_same_v<E, float3>)
        return 12;
    else if constexpr (std::is_same_v<E, float4>)
        return 16;
    else if constexpr (IsOffsetPtr<E>::value)
        return 1;
    else
        return SerializeTraits<E>::kMinimumBinarySize != 0 ? SerializeTraits<E>::kMinimumBinarySize : 1;
}

template <class E> const char* ElementTypeName()
{
    if constexpr (IsOffsetPtr<E>::value)
        return "OffsetPtr";
    else
        return SerializeTraits<E>::GetTypeString(nullptr);
}

template <class TF> RuntimeBaseAllocator* AllocatorOf(TF& transfer)
{
    return static_cast<RuntimeBaseAllocator*>(transfer.GetUserData());
}
} // namespace blob_detail

// A default-constructed record of T from the allocator.
template <class T> T* NewBlobRecord(RuntimeBaseAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// Resizes a blob array to n fresh elements from the allocator: the count
// becomes n, the slots are zeroed (records default-constructed) and the
// pointer set; n = 0 stores a null pointer and allocates nothing. The previous
// element block is not deallocated. A failed allocation leaves the array
// empty.
template <class E> void BlobArrayResize(OffsetPtr<E>& data, uint32_t& count, RuntimeBaseAllocator& allocator, uint32_t n)
{
    if (n == 0)
    {
        count = 0;
        data.Set(nullptr);
        return;
    }
    void* memory = allocator.Allocate(static_cast<size_t>(n) * sizeof(E), alignof(E));
    if (memory == nullptr)
    {
        count = 0;
        data.Set(nullptr);
        return;
    }
    E* elements = static_cast<E*>(memory);
    if constexpr (std::is_trivially_default_constructible_v<E> || blob_detail::kIsBasic<E>)
        std::memset(memory, 0, static_cast<size_t>(n) * sizeof(E));
    else
        for (uint32_t i = 0; i < n; ++i)
            new (elements + i) E();
    count = n;
    data.Set(elements);
}

// The resize routines by element kind.
template <class E> void BlobArrayResize4(OffsetPtr<E>& data, uint32_t& count, RuntimeBaseAllocator& allocator, uint32_t n)
{
    static_assert(sizeof(E) == 4 && alignof(E) == 4, "4-byte elements");
    BlobArrayResize(data, count, allocator, n);
}
inline void BlobArrayResizeFloat3(OffsetPtr<float3>& data, uint32_t& count, RuntimeBaseAllocator& allocator, uint32_t n)
{
    BlobArrayResize(data, count, allocator, n);
}
inline void BlobArrayResizeFloat4(OffsetPtr<float4>& data, uint32_t& count, RuntimeBaseAllocator& allocator, uint32_t n)
{
    BlobArrayResize(data, count, allocator, n);
}
template <class E> void BlobArrayResize1(OffsetPtr<E>& data, uint32_t& count, RuntimeBaseAllocator& allocator, uint32_t n)
{
    static_assert(sizeof(E) == 1, "1-byte elements");
    BlobArrayResize(data, count, allocator, n);
}
// Null pointer slots.
template <class T> void BlobArrayResize8(OffsetPtr<OffsetPtr<T>>& data, uint32_t& count, RuntimeBaseAllocator& allocator, uint32_t n)
{
    BlobArrayResize(data, count, allocator, n);
}

// Copies the first n 4-byte elements of a blob array into a plain buffer.
template <class E> void BlobArrayCopyOut4(const OffsetPtr<E>& data, uint32_t n, void* destination)
{
    static_assert(sizeof(E) == 4, "4-byte elements");
    if (n != 0)
        std::memcpy(destination, data.Get(), static_cast<size_t>(n) * 4);
}

// ---------------------------------------------------------------------------
// The steps of a field list.

template <class TF> void BlobVersion(TF& transfer, int version)
{
    if constexpr (!blob_detail::kIsSizer<TF> && !blob_detail::kIsImageWriter<TF>)
        transfer.SetVersion(version);
}

// An alignment point of the stored forms (no effect on images, whose fields
// sit at their natural alignments).
template <class TF> void BlobAlign(TF& transfer)
{
    if constexpr (!blob_detail::kIsSizer<TF> && !blob_detail::kIsImageWriter<TF>)
        transfer.Align();
}

template <class TF, class R> void BlobPtr(TF& transfer, OffsetPtr<R>& pointer, const char* name);

// A plain member: a 4-byte or 1-byte value, a vector, or an embedded record.
template <class TF, class T> void BlobValue(TF& transfer, T& value, const char* name)
{
    using namespace blob_detail;
    if constexpr (kIsSizer<TF>)
    {
        if constexpr (kIsBasic<T> || kIsVector<T>)
            transfer.Add(sizeof(T), alignof(T));
        else
        {
            transfer.RoundUp(alignof(T));
            value.Transfer(transfer);
            transfer.RoundUp(alignof(T));
        }
    }
    else if constexpr (kIsImageWriter<TF>)
    {
        transfer.Align(alignof(T) - 1);
        if constexpr (kIsBasic<T> || kIsVector<T>)
            transfer.WriteBytes(&value, sizeof(T));
        else
        {
            value.Transfer(transfer);
            // Past the record's tail padding, as in memory.
            transfer.Align(alignof(T) - 1);
        }
    }
    else
    {
        transfer.Transfer(value, name);
    }
}

namespace blob_detail
{
template <class R> void TypeTreePointee(TypeTreeBuilder& builder)
{
    // The layout never depends on the data: described from a fresh record.
    R local{};
    builder.Transfer(local, "data");
}

template <class R> void SafeReadPointer(SafeReader& reader, OffsetPtr<R>& pointer, const char* name)
{
    const int found = reader.EnterField(name, "OffsetPtr", nullptr, 0);
    if (found == kSafeReadNotFound)
        return;
    if (found > 0)
    {
        if (pointer.IsNull())
        {
            RuntimeBaseAllocator* allocator = AllocatorOf(reader);
            CheckOrReturn(allocator != nullptr, "animation blob read without a blob allocator");
            pointer.Set(NewBlobRecord<R>(*allocator));
        }
        SafeReadConverter converter = nullptr;
        const int result = reader.EnterField("data", R::GetTypeString(), &converter, 0);
        if (result != kSafeReadNotFound)
        {
            if (result > 0)
                pointer->Transfer(reader);
            else if (converter != nullptr)
                converter(pointer.Get(), reader);
            reader.LeaveField();
        }
    }
    reader.LeaveField();
}

// Binary read or write of a pointee inline; a null pointer first gets a fresh
// record (a write without an allocator writes a fresh record it does not keep).
template <class TF, class R> void BinaryPointee(TF& transfer, OffsetPtr<R>& pointer)
{
    if (pointer.IsNull())
    {
        RuntimeBaseAllocator* allocator = AllocatorOf(transfer);
        if (allocator != nullptr)
            pointer.Set(NewBlobRecord<R>(*allocator));
        if (pointer.IsNull())
        {
            CheckOrReturn(!kIsBinaryRead<TF>, "animation blob read without a blob allocator");
            R local{};
            local.Transfer(transfer);
            return;
        }
    }
    pointer->Transfer(transfer);
}

template <class R> size_t RecordImageSize(R& record)
{
    AnimationBlobSizer sizer;
    record.Transfer(sizer);
    sizer.RoundUp(alignof(R));
    return sizer.GetSize();
}

template <class R> void ImagePointer(AnimationBlobWriter& writer, OffsetPtr<R>& pointer)
{
    writer.Align(7);
    R* target = pointer.Get();
    writer.WriteOffsetPtr(
        target != nullptr, alignof(R),
        [target](AnimationBlobWriter& w)
        { w.WriteRecord(RecordImageSize(*target), alignof(R), [target](AnimationBlobWriter& inner) { target->Transfer(inner); }); });
}

template <class E> void ImageElement(AnimationBlobWriter& writer, E& element)
{
    if constexpr (IsOffsetPtr<E>::value)
        ImagePointer(writer, element);
    else if constexpr (kIsBasic<E> || kIsVector<E>)
        writer.WriteBytes(&element, sizeof(E));
    else
    {
        writer.Align(alignof(E) - 1);
        element.Transfer(writer);
    }
}

template <class TF, class E> void BinaryElements(TF& transfer, E* elements, uint32_t count)
{
    if constexpr (std::is_same_v<E, float3>)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if constexpr (kIsBinaryRead<TF>)
            {
                if (transfer.GetCachedReader().IsOutOfBounds())
                    return;
                transfer.ReadBytes(&elements[i], 12);
            }
            else
                transfer.WriteBytes(&elements[i], 12);
        }
    }
    else if constexpr (kIsBasic<E> || std::is_same_v<E, float4>)
    {
        if (count == 0)
            return;
        if constexpr (kIsBinaryRead<TF>)
        {
            transfer.ReadBytes(elements, static_cast<uint64_t>(count) * sizeof(E));
            if constexpr (std::is_same_v<E, bool>)
            {
                uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
                for (uint32_t i = 0; i < count; ++i)
                    bytes[i] = bytes[i] != 0 ? 1 : 0;
            }
        }
        else
            transfer.WriteBytes(elements, static_cast<uint64_t>(count) * sizeof(E));
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if constexpr (kIsBinaryRead<TF>)
                if (transfer.GetCachedReader().IsOutOfBounds())
                    return;
            if constexpr (IsOffsetPtr<E>::value)
                BinaryPointee(transfer, elements[i]);
            else
                elements[i].Transfer(transfer);
        }
    }
}

template <class E> void SafeReadElements(SafeReader& reader, E* elements, uint32_t count)
{
    const char* typeName = ElementTypeName<E>();
    if constexpr (kIsBasic<E> || kIsVector<E>)
    {
        constexpr uint64_t storedSize = StoredElementSize<E>();
        uint64_t position = 0;
        if (count != 0 && reader.FindBlockReadableElements(typeName, storedSize, position))
        {
            CachedReader& cache = reader.GetCachedReader();
            if constexpr (kIsBasic<E>)
            {
                cache.ReadAt(position, elements, static_cast<uint64_t>(count) * sizeof(E));
                if constexpr (std::is_same_v<E, bool>)
                {
                    uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
                    for (uint32_t i = 0; i < count; ++i)
                        bytes[i] = bytes[i] != 0 ? 1 : 0;
                }
                else if (reader.ConvertEndianess())
                    SwapEndianArray(elements, sizeof(E), count);
            }
            else
            {
                for (uint32_t i = 0; i < count && !cache.IsOutOfBounds(); ++i)
                {
                    cache.ReadAt(position + i * storedSize, &elements[i], storedSize);
                    if (reader.ConvertEndianess())
                        SwapEndianArray(&elements[i], 4, storedSize / 4);
                }
            }
            return;
        }
    }
    for (uint32_t i = 0; i < count && !reader.GetCachedReader().IsOutOfBounds(); ++i)
    {
        if constexpr (IsOffsetPtr<E>::value)
            SafeReadPointer(reader, elements[i], "data");
        else
            reader.Transfer(elements[i], "data");
    }
}
} // namespace blob_detail

namespace blob_detail
{
// The offset pointer of a blob array in an image, with its element block.
template <class E> void ImageArrayPointer(AnimationBlobWriter& writer, OffsetPtr<E>& data, uint32_t count)
{
    writer.Align(7);
    E* elements = data.Get();
    const uint32_t n = elements != nullptr ? count : 0;
    writer.WriteOffsetPtr(n != 0, alignof(E),
                          [elements, n](AnimationBlobWriter& w)
                          {
                              w.ReserveAligned(static_cast<size_t>(n) * sizeof(E), alignof(E));
                              for (uint32_t i = 0; i < n; ++i)
                                  ImageElement(w, elements[i]);
                              w.PopBlock();
                          });
}
} // namespace blob_detail

template <class TF, class R> void BlobPtr(TF& transfer, OffsetPtr<R>& pointer, const char* name)
{
    using namespace blob_detail;
    if constexpr (kIsTypeTree<TF>)
    {
        transfer.EnterField(name, "OffsetPtr", &pointer, kNoFieldMetaFlags);
        TypeTreePointee<R>(transfer);
        transfer.LeaveField();
    }
    else if constexpr (kIsSafeRead<TF>)
        SafeReadPointer(transfer, pointer, name);
    else if constexpr (kIsBinaryRead<TF> || kIsBinaryWrite<TF>)
        BinaryPointee(transfer, pointer);
    else if constexpr (kIsSizer<TF>)
        transfer.Add(8, 8);
    else
        ImagePointer(transfer, pointer);
}

// A blob array: the count member and the pointer member, with the allocator of
// the transfer (the array triple). Stored as a "vector" named after the pointer
// member; a count the stored bytes cannot hold reads as an empty array with
// the reader's error.
template <class TF, class E> void BlobArray(TF& transfer, OffsetPtr<E>& data, uint32_t& count, const char* name)
{
    using namespace blob_detail;
    if constexpr (kIsTypeTree<TF>)
    {
        transfer.EnterField(name, "vector", &data, kNoFieldMetaFlags);
        transfer.EnterArray("Array", "Array", &count, kNoFieldMetaFlags);
        if constexpr (IsOffsetPtr<E>::value)
        {
            transfer.EnterField("data", "OffsetPtr", nullptr, kNoFieldMetaFlags);
            TypeTreePointee<typename E::element_type>(transfer);
            transfer.LeaveField();
        }
        else
        {
            E local{};
            transfer.Transfer(local, "data");
        }
        transfer.LeaveArray();
        if constexpr (sizeof(E) == 1)
            transfer.Align();
        transfer.LeaveField();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        const int found = transfer.EnterField(name, "vector", nullptr, 0);
        if (found == kSafeReadNotFound)
            return;
        int32_t stored = 0;
        if (found > 0 && transfer.EnterArray("Array", "Array", &stored) != kSafeReadNotFound)
        {
            RuntimeBaseAllocator* allocator = AllocatorOf(transfer);
            if (allocator == nullptr)
                ErrorString("animation blob read without a blob allocator");
            else
            {
                BlobArrayResize(data, count, *allocator, stored > 0 ? static_cast<uint32_t>(stored) : 0u);
                SafeReadElements(transfer, data.Get(), count);
            }
            transfer.LeaveArray();
        }
        transfer.LeaveField();
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        uint32_t stored = 0;
        transfer.GetCachedReader().Read(stored);
        if (!transfer.AcceptCount(stored, StoredElementSize<E>()))
            stored = 0;
        RuntimeBaseAllocator* allocator = AllocatorOf(transfer);
        CheckOrReturn(allocator != nullptr, "animation blob read without a blob allocator");
        BlobArrayResize(data, count, *allocator, stored);
        BinaryElements(transfer, data.Get(), count);
        if constexpr (sizeof(E) == 1)
            transfer.Align();
    }
    else if constexpr (kIsBinaryWrite<TF>)
    {
        transfer.GetCachedWriter().Write(count);
        BinaryElements(transfer, data.Get(), count);
        if constexpr (sizeof(E) == 1)
            transfer.Align();
    }
    else if constexpr (kIsSizer<TF>)
    {
        transfer.Add(4, 4);
        transfer.Add(8, 8);
    }
    else
    {
        transfer.Align(3);
        transfer.WriteBytes(&count, 4);
        ImageArrayPointer(transfer, data, count);
    }
}

// A blob array whose count member is shared with an earlier array of the same
// record (the count is stored in memory once, before the first array). The
// stored forms are those of BlobArray, with the count of this array; in an
// image only the pointer takes room. Pass a copy of the shared count and
// settle the shared member from the copies after reading.
template <class TF, class E> void BlobSharedCountArray(TF& transfer, OffsetPtr<E>& data, uint32_t& count, const char* name)
{
    using namespace blob_detail;
    if constexpr (kIsSizer<TF>)
        transfer.Add(8, 8);
    else if constexpr (kIsImageWriter<TF>)
        ImageArrayPointer(transfer, data, count);
    else
        BlobArray(transfer, data, count, name);
}

// A fixed-capacity array of N elements held in the record itself (4-byte
// values, vectors or records), stored as a "staticvector" (a "vector" whose
// size the writer always gives as N). A read keeps the first min(stored size,
// N) elements and skips the rest; elements past the stored size keep their
// values. Answers the number of stored elements a read took (N when the field
// is not stored, and for the other transfers).
template <class TF, class E, size_t N> uint32_t BlobStaticArray(TF& transfer, E (&elements)[N], const char* name)
{
    using namespace blob_detail;
    static_assert(!IsOffsetPtr<E>::value, "static arrays hold no pointers");
    constexpr uint32_t capacity = static_cast<uint32_t>(N);
    if constexpr (kIsTypeTree<TF>)
    {
        int32_t count = static_cast<int32_t>(capacity);
        transfer.EnterField(name, "staticvector", elements, kNoFieldMetaFlags);
        transfer.EnterArray("Array", "Array", &count, kNoFieldMetaFlags);
        E local{};
        transfer.Transfer(local, "data");
        transfer.LeaveArray();
        transfer.LeaveField();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        const int found = transfer.EnterField(name, "staticvector", nullptr, 0);
        if (found == kSafeReadNotFound)
            return capacity;
        uint32_t taken = 0;
        int32_t stored = 0;
        if (found > 0 && transfer.EnterArray("Array", "Array", &stored) != kSafeReadNotFound)
        {
            taken = stored > 0 ? (static_cast<uint32_t>(stored) < capacity ? static_cast<uint32_t>(stored) : capacity) : 0u;
            SafeReadElements(transfer, elements, taken);
            transfer.LeaveArray();
        }
        transfer.LeaveField();
        return taken;
    }
    else if constexpr (kIsBinaryRead<TF>)
    {
        uint32_t stored = 0;
        transfer.GetCachedReader().Read(stored);
        if (!transfer.AcceptCount(stored, StoredElementSize<E>()))
            return 0;
        const uint32_t taken = stored < capacity ? stored : capacity;
        BinaryElements(transfer, elements, taken);
        if constexpr (kIsBasic<E> || kIsVector<E>)
            transfer.GetCachedReader().Skip(static_cast<uint64_t>(stored - taken) * StoredElementSize<E>());
        else
            for (uint32_t i = taken; i < stored && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
            {
                E skipped{};
                skipped.Transfer(transfer);
            }
        return taken;
    }
    else if constexpr (kIsBinaryWrite<TF>)
    {
        uint32_t count = capacity;
        transfer.GetCachedWriter().Write(count);
        BinaryElements(transfer, elements, capacity);
    }
    else if constexpr (kIsSizer<TF>)
        transfer.Add(sizeof(elements), alignof(E));
    else
    {
        transfer.Align(alignof(E) - 1);
        if constexpr (kIsBasic<E> || kIsVector<E>)
            transfer.WriteBytes(elements, sizeof(elements));
        else
            for (uint32_t i = 0; i < capacity; ++i)
            {
                transfer.Align(alignof(E) - 1);
                elements[i].Transfer(transfer);
                transfer.Align(alignof(E) - 1);
            }
    }
    return capacity;
}

// ---------------------------------------------------------------------------
// Whole blobs.

// The image size of a record (mode 5).
template <class R> size_t BlobImageSize(R& record)
{
    return blob_detail::RecordImageSize(record);
}

// Appends the image of the blob rooted at root to the output (mode 6): the
// root at its alignment, then its parts in depth-first field order. 8-byte
// offsets, no sharing.
template <class R> void WriteBlobImage(R& root, dynamic_array<uint8_t>& output, size_t rootAlignment = alignof(R))
{
    AnimationBlobWriter writer(output, kNoTransferFlags, -2, false);
    writer.ReserveAligned(BlobImageSize(root), rootAlignment);
    root.Transfer(writer);
    writer.PopBlock();
}

// A copy of the blob through its image in one piece of the destination
// allocator (16-byte aligned); the length goes to size. Null (with the length)
// when the allocator answers null. Released with one Deallocate.
template <class R> R* CopyBlob(R& root, RuntimeBaseAllocator& destination, size_t& size)
{
    dynamic_array<uint8_t> image(kMemDynamicArray);
    WriteBlobImage(root, image);
    size = image.size();
    void* memory = destination.Allocate(size, 16);
    if (memory == nullptr)
        return nullptr;
    std::memcpy(memory, image.data(), size);
    return static_cast<R*>(memory);
}

// An image takes at most this many bytes per stored byte of the object it is
// read from (a stored pointee costs an 8-byte offset, a 12-byte vector 16):
// a stored size beyond it is damaged, and reserving it would let a few bytes
// of a file take gigabytes.
inline constexpr uint64_t kBlobImageBytesPerStoredByte = 4;

// The owner's size field and root (modes 1 to 4): the size first, then, when
// the owner has no root yet, a chunk of at least the stored size is reserved
// (by a read, at most kBlobImageBytesPerStoredByte times the object's stored
// bytes; the rest goes to further chunks) and a fresh root made, then the
// root's fields under rootName.
template <class TF, class R>
void TransferBlobRoot(TF& transfer, uint32_t& size, R*& root, memory::ChainedAllocator& allocator, const char* sizeName,
                      const char* rootName)
{
    transfer.Transfer(size, sizeName);
    if (root == nullptr)
    {
        uint64_t reserved = size;
        if constexpr (blob_detail::kIsSafeRead<TF> || blob_detail::kIsBinaryRead<TF>)
        {
            CachedReader& cache = transfer.GetCachedReader();
            const uint64_t stored = cache.GetMaximumPosition() - cache.GetMinimumPosition();
            if (reserved > stored * kBlobImageBytesPerStoredByte)
                reserved = stored * kBlobImageBytesPerStoredByte;
        }
        allocator.Reserve(static_cast<size_t>(reserved));
        root = NewBlobRecord<R>(allocator);
    }
    void* previous = transfer.GetUserData();
    transfer.SetUserData(&allocator);
    transfer.Transfer(*root, rootName);
    transfer.SetUserData(previous);
}

// ---------------------------------------------------------------------------
// Releasing blobs made part by part (a heap allocator's blobs): every pointee
// before the record that points to it.

template <class T> void DeallocateIfSet(RuntimeBaseAllocator& allocator, T* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(const_cast<std::remove_const_t<T>*>(pointer));
}

namespace blob_detail
{
template <size_t ArrayCount, class R> void DestroyRecordWithArrays(R* record, RuntimeBaseAllocator& allocator)
{
    if (record == nullptr)
        return;
    static_assert(sizeof(R) >= ArrayCount * sizeof(BlobArrayHeader), "the record starts with its blob arrays");
    BlobArrayHeader* arrays = reinterpret_cast<BlobArrayHeader*>(record);
    for (size_t i = 0; i < ArrayCount; ++i)
        DeallocateIfSet(allocator, arrays[i].data.Get());
    allocator.Deallocate(record);
}
} // namespace blob_detail

// A record whose first members are its one, two or three blob arrays, with the
// arrays' element blocks.
template <class R> void DestroyRecordWithOnePointer(R* record, RuntimeBaseAllocator& allocator)
{
    blob_detail::DestroyRecordWithArrays<1>(record, allocator);
}
template <class R> void DestroyRecordWithTwoArrays(R* record, RuntimeBaseAllocator& allocator)
{
    blob_detail::DestroyRecordWithArrays<2>(record, allocator);
}
template <class R> void DestroyRecordWithThreeArrays(R* record, RuntimeBaseAllocator& allocator)
{
    blob_detail::DestroyRecordWithArrays<3>(record, allocator);
}

// The animation blobs' field renamings (old stored names of current fields),
// entered once into the type-converting reader's global table; the animation
// module's start-up runs it before any animation asset is read.
void RegisterAnimationFieldRenames();
} // namespace gestalo

// The six named routines of a blob record over its Transfer field list.
#define VELTO_BLOB_TRANSFERS()                                                                                                             \
    void TransferTypeTree(TypeTreeBuilder& transfer)                                                                                       \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }                                                                                                                                      \
    void TransferSafeRead(SafeReader& transfer)                                                                                            \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }                                                                                                                                      \
    void TransferRead(StreamBinaryReader& transfer)                                                                                        \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }                                                                                                                                      \
    void TransferWrite(StreamBinaryWriter& transfer)                                                                                       \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }                                                                                                                                      \
    void TransferBlobSize(::gestalo::AnimationBlobSizer& transfer)                                                                         \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }                                                                                                                                      \
    void TransferBlobWrite(AnimationBlobWriter& transfer)                                                                                  \
    {                                                                                                                                      \
        Transfer(transfer);                                                                                                                \
    }
