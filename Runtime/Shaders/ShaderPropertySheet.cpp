/*
 * Keeps a set of shader properties in three arrays: names and descriptors in parallel, grouped by
 * kind with m_Bounds marking the groups, and one byte array of values. A descriptor packs the
 * value's data offset, its array length and a colour flag, so adding a property shifts names and
 * descriptors but leaves earlier value offsets right. Setters find or add the entry, then copy the
 * value in; a float or vector flagged as colour is stored linear when that colour space is active,
 * and GetFloat and GetColor convert it back. Whole sheets can be copied, placed in one
 * caller-supplied block or flattened to bytes.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/xxHash.h"

namespace
{
// Bytes per array element, indexed by ShaderPropertyKind. Values are packed without padding, so a
// vector added after one float starts at offset 4; copying with memcpy avoids relying on a
// vector's own alignment.
constexpr uint32_t kShaderPropElementSizes[kShaderPropKindCount] = {4, 16, 64, 36, 4};

bool IsLinearColorSpaceActive()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// w is left alone: alpha is not gamma-encoded.
Vector4f GammaToLinearColor(Vector4f value)
{
    value.x = GammaToLinearSpace(value.x);
    value.y = GammaToLinearSpace(value.y);
    value.z = GammaToLinearSpace(value.z);
    return value;
}
} // namespace

uint32_t GetShaderPropertyElementSize(ShaderPropertyKind kind)
{
    DebugAssert(kind >= 0 && kind < kShaderPropKindCount);
    return kShaderPropElementSizes[kind];
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : ThreadSharedObject<ShaderPropertySheet>(label), m_Bounds{}, m_Names(label), m_Descs(label), m_Data(label), m_Hash(0),
      m_LayoutHash(0), m_Flag(1)
{
}

ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& other, MemLabelId label) : ShaderPropertySheet(label)
{
    CopyFrom(other);
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

namespace
{
// Stamps handed out so far (relaxed: only their uniqueness counts).
constinit std::atomic<uint64_t> g_PropertyPlacesStamps{0};
} // namespace

uint64_t TakePropertyPlacesStamp()
{
    return g_PropertyPlacesStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

ShaderPropertySheet* ShaderPropertySheet::Create(MemLabelId label)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(ShaderPropertySheet), alignof(ShaderPropertySheet));
    return new (memory) ShaderPropertySheet(label);
}

FastPropertyName ShaderPropertySheet::GetName(int32_t position) const
{
    FastPropertyName name;
    name.index = m_Names[static_cast<size_t>(position)];
    return name;
}

// Scans just the group of the kind, from m_Bounds[kind] up to but excluding m_Bounds[kind + 1].
// With bounds 0, 2, 5, 5, 5, 5 a vector is sought at 2, 3 and 4. The first match wins, and the
// same name may exist under another kind.
int32_t ShaderPropertySheet::FindPropertyIndex(FastPropertyName name, ShaderPropertyKind kind) const
{
    const int32_t end = m_Bounds[kind + 1];
    for (int32_t i = m_Bounds[kind]; i < end; ++i)
    {
        if (m_Names[static_cast<size_t>(i)] == name.index)
            return i;
    }
    return -1;
}

int32_t ShaderPropertySheet::FindDataOffset(FastPropertyName name, ShaderPropertyKind kind) const
{
    const int32_t position = FindPropertyIndex(name, kind);
    return position < 0 ? -1 : GetDataOffset(position);
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (int32_t id : m_Names)
    {
        if (id == name.index)
            return true;
    }
    return false;
}

// For a flagged float in linear space the result differs from the stored bytes, which hold the
// linear value.
float ShaderPropertySheet::GetFloat(int32_t position) const
{
    const float value = *GetValueAtOffset<float>(GetDataOffset(position));
    if (IsColor(position) && IsLinearColorSpaceActive())
        return LinearToGammaSpace(value);
    return value;
}

ColorRGBAf ShaderPropertySheet::GetColor(int32_t position) const
{
    ColorRGBAf value;
    std::memcpy(&value, GetValueAtOffset<float>(GetDataOffset(position)), sizeof(value));
    if (IsColor(position) && IsLinearColorSpaceActive())
    {
        value.r = LinearToGammaSpace(value.r);
        value.g = LinearToGammaSpace(value.g);
        value.b = LinearToGammaSpace(value.b);
    }
    return value;
}

// Inserts at the end of the kind's group and appends the value bytes to the data, without
// searching for an existing entry. Positions of later kinds grow by one, so a position kept across
// this call may be stale, while data offsets stay put. With bounds 0, 1, 2, 2, 2, 2 a new float
// lands at 1, the vector moves from 1 to 2 and the bounds become 0, 2, 3, 3, 3, 3.
int32_t ShaderPropertySheet::AddProperty(FastPropertyName name, ShaderPropertyKind kind, int32_t arrayLength)
{
    CheckOrReturnValue(kind >= 0 && kind < kShaderPropKindCount, -1, "Shader property kind out of range");
    CheckOrReturnValue(arrayLength >= 1 && arrayLength <= kShaderPropMaxArraySize, -1, "Shader property array length out of range");
    const size_t offset = m_Data.size();
    const size_t bytes = static_cast<size_t>(arrayLength) * kShaderPropElementSizes[kind];
    // Offsets have 20 bits: a value past the limit would be stored under a
    // wrapped offset and overwrite an earlier one.
    if (offset + bytes > kShaderPropMaxDataSize)
    {
        ErrorString(Format("Property (%s) does not fit into the property sheet: its data would end at byte %zu, past the limit of %u bytes.",
                           name.GetName(), offset + bytes, kShaderPropMaxDataSize)
                        .c_str());
        return -1;
    }

    PlacesMoved();
    const int32_t position = m_Bounds[kind + 1];
    m_Names.insert(m_Names.begin() + position, name.index);
    m_Descs.insert(m_Descs.begin() + position,
                   static_cast<uint32_t>(offset) | (static_cast<uint32_t>(arrayLength) << kShaderPropDescArraySizeShift));
    for (int32_t k = kind + 1; k <= kShaderPropKindCount; ++k)
        ++m_Bounds[k];
    m_Data.resize_initialized(offset + bytes);
    return position;
}

// arrayLength counts only for a new entry; an existing one keeps its stored length.
// kShaderPropFlagNameIsNew skips the search, so the caller must know that the name is absent from
// this kind: a second entry would sit behind the first, where this scan does not reach it.
int32_t ShaderPropertySheet::FindOrAddProperty(FastPropertyName name, ShaderPropertyKind kind, int32_t arrayLength, uint32_t flags)
{
    if ((flags & kShaderPropFlagNameIsNew) == 0)
    {
        const int32_t position = FindPropertyIndex(name, kind);
        if (position >= 0)
            return position;
    }
    return AddProperty(name, kind, arrayLength);
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, uint32_t flags, float value)
{
    const int32_t position = FindOrAddProperty(name, kShaderPropFloat, 1, flags);
    if (position < 0)
        return;
    // The flag is sticky: once set, later calls without kShaderPropFlagColor convert as well.
    if ((flags & kShaderPropFlagColor) != 0 && !IsColor(position))
    {
        PlacesMoved();
        m_Descs[static_cast<size_t>(position)] |= kShaderPropDescColorFlag;
    }
    if (IsColor(position) && IsLinearColorSpaceActive())
        value = GammaToLinearSpace(value);
    std::memcpy(GetValuePointer(position), &value, sizeof(value));
}

void ShaderPropertySheet::StoreVector(int32_t position, Vector4f value)
{
    if (IsColor(position) && IsLinearColorSpaceActive())
        value = GammaToLinearColor(value);
    std::memcpy(GetValuePointer(position), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags)
{
    const int32_t position = FindOrAddProperty(name, kShaderPropVector, 1, flags);
    if (position < 0)
        return;
    if ((flags & kShaderPropFlagColor) != 0 && !IsColor(position))
    {
        PlacesMoved();
        m_Descs[static_cast<size_t>(position)] |= kShaderPropDescColorFlag;
    }
    StoreVector(position, value);
}

// Returns the position used, or -1 when the property could not be added, so the caller can pass it
// as the next hint.
int32_t ShaderPropertySheet::SetFloatAtHint(int32_t hint, FastPropertyName name, float value)
{
    int32_t position = FindPropertyIndex(name, kShaderPropFloat, hint);
    if (position < 0)
        position = AddProperty(name, kShaderPropFloat, 1);
    if (position >= 0)
        SetFloatAt(position, value);
    return position;
}

void ShaderPropertySheet::StoreColorFloat(int32_t position, float value)
{
    if (IsColor(position) && IsLinearColorSpaceActive())
        value = GammaToLinearSpace(value);
    std::memcpy(GetValuePointer(position), &value, sizeof(value));
}

int32_t ShaderPropertySheet::SetVectorAtHint(int32_t hint, FastPropertyName name, const Vector4f& value)
{
    int32_t position = FindPropertyIndex(name, kShaderPropVector, hint);
    if (position < 0)
        position = AddProperty(name, kShaderPropVector, 1);
    if (position >= 0)
        StoreVector(position, value);
    return position;
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags)
{
    const int32_t position = FindOrAddProperty(name, kShaderPropMatrix, 1, flags);
    if (position >= 0)
        std::memcpy(GetValuePointer(position), value.GetPtr(), sizeof(float) * 16);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, int32_t handle, uint32_t flags)
{
    const int32_t position = FindOrAddProperty(name, kShaderPropBuffer, 1, flags);
    if (position >= 0)
        std::memcpy(GetValuePointer(position), &handle, sizeof(handle));
}

void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int32_t component, const Vector4f& defaultValue, uint32_t flags,
                                             float value)
{
    CheckOrReturn(component >= 0 && component < 4, "Vector component out of range");
    const bool linear = IsLinearColorSpaceActive();
    const bool asColor = (flags & kShaderPropFlagColor) != 0;
    Vector4f vector;
    int32_t position = FindVectorPropertyIndex(name);
    // An existing value is taken in stored form, so the three components not being set are written
    // back without a second conversion.
    if (position >= 0)
        std::memcpy(&vector, GetValuePointer(position), sizeof(vector));
    else
        vector = asColor && component != 3 && linear ? GammaToLinearColor(defaultValue) : defaultValue;

    position = FindOrAddProperty(name, kShaderPropVector, 1, flags);
    if (position < 0)
        return;
    if (asColor && !IsColor(position))
    {
        PlacesMoved();
        m_Descs[static_cast<size_t>(position)] |= kShaderPropDescColorFlag;
    }
    // Component 3 is alpha and is stored as given, even in a colour.
    if (component != 3 && IsColor(position) && linear)
        value = GammaToLinearSpace(value);
    vector[component] = value;
    std::memcpy(GetValuePointer(position), &vector, sizeof(vector));
}

// Elements are copied raw, without colour conversion, and the length is fixed by the call that
// adds the property. After a first call with 10 elements, one with 16 writes 10 and warns, and one
// with 4 writes elements 0 to 3, leaving 4 to 9 and the length of 10 as they were. A null source
// writes zeros over the same range.
int32_t ShaderPropertySheet::SetArray(FastPropertyName name, ShaderPropertyKind kind, const void* source, int32_t count)
{
    if (count <= 0)
        return -1;
    if (count > kShaderPropMaxArraySize)
    {
        WarningString(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", name.GetName(), count,
                             kShaderPropMaxArraySize)
                          .c_str());
        count = kShaderPropMaxArraySize;
    }
    const int32_t position = FindOrAddProperty(name, kind, count, 0);
    if (position < 0)
        return -1;
    const int32_t stored = GetArraySize(position);
    if (stored < count)
    {
        WarningString(
            Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", name.GetName(), count, stored).c_str());
        count = stored;
    }
    const size_t bytes = static_cast<size_t>(count) * kShaderPropElementSizes[kind];
    if (source != nullptr)
        std::memcpy(GetValuePointer(position), source, bytes);
    else
        std::memset(GetValuePointer(position), 0, bytes);
    return position;
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    if (&other == this)
        return;
    PlacesMoved();
    std::memcpy(m_Bounds, other.m_Bounds, sizeof(m_Bounds));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Descs.assign(other.m_Descs.begin(), other.m_Descs.end());
    m_Data.assign(other.m_Data.begin(), other.m_Data.end());
    // The hashes are carried over, not recomputed, so they are as current as the source's.
    m_Hash = other.m_Hash;
    m_LayoutHash = other.m_LayoutHash;
    m_Flag = other.m_Flag;
}

namespace
{
// Whether two arrays of 32-bit words are equal, eight bytes at a time (the
// arrays are short: a call to memcmp costs more than the compare).
bool SameWords(const void* a, const void* b, size_t count)
{
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    size_t offset = 0;
    const size_t bytes = count * 4;
    for (; offset + 8 <= bytes; offset += 8)
    {
        uint64_t u, v;
        std::memcpy(&u, x + offset, 8);
        std::memcpy(&v, y + offset, 8);
        if (u != v)
            return false;
    }
    // An odd count leaves one word: 5 words are 20 bytes, two steps of 8 and this one of 4.
    if (offset < bytes)
    {
        uint32_t u, v;
        std::memcpy(&u, x + offset, 4);
        std::memcpy(&v, y + offset, 4);
        return u == v;
    }
    return true;
}
} // namespace

// Skips rebuilding the arrays when the other sheet has the same names, bounds and descriptors,
// since equal descriptors mean equal offsets, lengths and colour flags. Anything else becomes a
// full copy.
void ShaderPropertySheet::CopyValuesFrom(const ShaderPropertySheet& other)
{
    const size_t count = m_Names.size();
    const size_t bytes = m_Data.size();
    // The sizes are compared first, so that SameWords does not read past the shorter array. A
    // self-copy counts as a different layout and ends in CopyFrom, which returns at once.
    const bool sameLayout = &other != this && other.m_Names.size() == count && other.m_Descs.size() == m_Descs.size() &&
                            other.m_Data.size() == bytes && std::memcmp(m_Bounds, other.m_Bounds, sizeof(m_Bounds)) == 0 &&
                            SameWords(m_Names.data(), other.m_Names.data(), count) && SameWords(m_Descs.data(), other.m_Descs.data(), count);
    if (!sameLayout)
    {
        CopyFrom(other);
        return;
    }
    CopyValuesOfSameLayoutFrom(other);
}

namespace
{
size_t RoundUpTo16(size_t bytes)
{
    return (bytes + 15) & ~size_t(15);
}
} // namespace

// Size of the block CopyFromIntoStorage needs, asked of the source sheet. A vector and two floats
// have 24 data bytes, 12 of names and 12 of descriptors: 32 + 16 + 12 = 60. The descriptors come
// last and need no rounding.
size_t ShaderPropertySheet::GetArrayStorageSize() const
{
    return RoundUpTo16(m_Data.size()) + RoundUpTo16(m_Names.size() * sizeof(int32_t)) + m_Descs.size() * sizeof(uint32_t);
}

// storage must hold other.GetArrayStorageSize() bytes, start on a 16-byte boundary and stay alive
// while this sheet's arrays point into it.
void ShaderPropertySheet::CopyFromIntoStorage(const ShaderPropertySheet& other, void* storage)
{
    if (&other == this)
        return;
    PlacesMoved();
    // Data first, so that its values keep the block's 16-byte alignment.
    uint8_t* data = static_cast<uint8_t*>(storage);
    int32_t* names = reinterpret_cast<int32_t*>(data + RoundUpTo16(other.m_Data.size()));
    uint32_t* descs = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(names) + RoundUpTo16(other.m_Names.size() * sizeof(int32_t)));
    if (!other.m_Data.empty())
        std::memcpy(data, other.m_Data.data(), other.m_Data.size());
    if (!other.m_Names.empty())
        std::memcpy(names, other.m_Names.data(), other.m_Names.size() * sizeof(int32_t));
    if (!other.m_Descs.empty())
        std::memcpy(descs, other.m_Descs.data(), other.m_Descs.size() * sizeof(uint32_t));
    m_Data.assign_external(data, data + other.m_Data.size());
    m_Names.assign_external(names, names + other.m_Names.size());
    m_Descs.assign_external(descs, descs + other.m_Descs.size());
    std::memcpy(m_Bounds, other.m_Bounds, sizeof(m_Bounds));
    m_Hash = other.m_Hash;
    m_LayoutHash = other.m_LayoutHash;
    m_Flag = other.m_Flag;
}

// keepMemory retains the arrays' memory for refilling, as ReadFlattened does. m_Flag is not reset.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    PlacesMoved();
    std::memset(m_Bounds, 0, sizeof(m_Bounds));
    m_Hash = 0;
    m_LayoutHash = 0;
    if (keepMemory)
    {
        m_Names.clear();
        m_Descs.clear();
        m_Data.clear();
    }
    else
    {
        m_Names.clear_dealloc();
        m_Descs.clear_dealloc();
        m_Data.clear_dealloc();
    }
}

void ShaderPropertySheet::ReserveProperties(int32_t count)
{
    if (count <= 0)
        return;
    m_Names.reserve(static_cast<size_t>(count));
    m_Descs.reserve(static_cast<size_t>(count));
}

void ShaderPropertySheet::ReserveData(size_t bytes)
{
    // Growing m_Data can move it, which makes pointers to values stale.
    PlacesMoved();
    m_Data.reserve(bytes);
}

// Chains three hashes, each seeding the next: names, descriptors, data. Sheets that differ just in
// values share m_LayoutHash. Descriptors contain offsets, so the order of adding matters: float
// then vector gives them offsets 0 and 4, vector then float gives 16 and 0, and the hash input
// differs.
void ShaderPropertySheet::ComputeHash()
{
    const size_t count = static_cast<size_t>(GetPropertyCount());
    if (count == 0)
    {
        m_Hash = 0;
        m_LayoutHash = 0;
        return;
    }
    const uint32_t namesHash = ComputeXXHash32(m_Names.data(), 4 * count, kXXHashDefaultSeed);
    m_LayoutHash = ComputeXXHash32(m_Descs.data(), 4 * count, namesHash);
    m_Hash = ComputeXXHash32(m_Data.data(), m_Data.size(), m_LayoutHash);
}

// The fixed 32 bytes are six bounds (24) and two hashes (8); each property adds 4 bytes of name
// and 4 of descriptor. A float and a vector take 20 + 16 + 32 = 68.
size_t ShaderPropertySheet::GetFlattenedSize() const
{
    return m_Data.size() + 8 * static_cast<size_t>(GetPropertyCount()) + 32;
}

// Writes bounds, names, descriptors, data and hashes, in that order, into GetFlattenedSize()
// bytes. The data size is not stored, so the reader needs the exact total to recover it. m_Flag is
// left out.
void ShaderPropertySheet::WriteFlattened(void* destination) const
{
    const size_t count = static_cast<size_t>(GetPropertyCount());
    uint8_t* out = static_cast<uint8_t*>(destination);
    std::memcpy(out, m_Bounds, sizeof(m_Bounds));
    out += sizeof(m_Bounds);
    if (count != 0)
    {
        std::memcpy(out, m_Names.data(), 4 * count);
        std::memcpy(out + 4 * count, m_Descs.data(), 4 * count);
    }
    out += 8 * count;
    if (!m_Data.empty())
        std::memcpy(out, m_Data.data(), m_Data.size());
    out += m_Data.size();
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

bool ShaderPropertySheet::ReadFlattened(const void* source, size_t totalSize)
{
    // Clearing first means a failed check leaves an empty sheet, not the old contents.
    Clear(true);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    CheckOrReturnValue(totalSize >= 32, false, "Flattened property sheet is too short");
    int32_t bounds[kShaderPropKindCount + 1];
    std::memcpy(bounds, in, sizeof(bounds));
    // Bounds that start at 0 and do not fall also rule out a negative property count, which the
    // cast below would turn into a huge one.
    bool ordered = bounds[0] == 0;
    for (int32_t k = 0; k < kShaderPropKindCount; ++k)
        ordered = ordered && bounds[k] <= bounds[k + 1];
    const size_t count = static_cast<size_t>(bounds[kShaderPropKindCount]);
    CheckOrReturnValue(ordered && 8 * count + 32 <= totalSize, false, "Flattened property sheet has an invalid layout");
    // What the bounds, hashes, names and descriptors leave over is data: a total of 68 with 2
    // properties gives 68 - 32 - 16 = 20.
    const size_t dataSize = totalSize - 32 - 8 * count;

    std::memcpy(m_Bounds, bounds, sizeof(bounds));
    in += sizeof(bounds);
    m_Names.resize_uninitialized(count);
    m_Descs.resize_uninitialized(count);
    if (count != 0)
    {
        std::memcpy(m_Names.data(), in, 4 * count);
        std::memcpy(m_Descs.data(), in + 4 * count, 4 * count);
    }
    in += 8 * count;
    m_Data.resize_uninitialized(dataSize);
    if (dataSize != 0)
        std::memcpy(m_Data.data(), in, dataSize);
    in += dataSize;
    // Taken as stored; ComputeHash is not run on the data read.
    std::memcpy(&m_Hash, in, 4);
    std::memcpy(&m_LayoutHash, in + 4, 4);
    return true;
}
