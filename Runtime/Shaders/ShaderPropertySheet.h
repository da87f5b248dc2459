#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/SharedObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Utilities/dynamic_array.h"

enum ShaderPropertyKind : int32_t
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5
};

// Flags of the setters.
enum ShaderPropertyFlags : uint32_t
{
    kShaderPropFlagNone = 0,
    // The value is a colour authored in gamma space (float and vector setters).
    kShaderPropFlagColor = 1 << 0,
    // The caller guarantees the name is not in the sheet: no search.
    kShaderPropFlagNameIsNew = 1 << 1,
};

// Bits of a property's descriptor.
constexpr uint32_t kShaderPropDescOffsetMask = 0x000FFFFFu;
constexpr uint32_t kShaderPropDescArraySizeShift = 20;
constexpr uint32_t kShaderPropDescArraySizeMask = 0x3FFu;
constexpr uint32_t kShaderPropDescColorFlag = 1u << 30;
constexpr uint32_t kShaderPropDescCompanionFlag = 1u << 31;

// Most elements of one array property, and most bytes of a sheet's data (the
// descriptor's 20-bit offset).
constexpr int32_t kShaderPropMaxArraySize = 1023;
constexpr uint32_t kShaderPropMaxDataSize = 0x000FFFFFu;

// Bytes of one element of each kind: float 4, vector 16, matrix 64, texture
// record 36, buffer handle 4.
uint32_t GetShaderPropertyElementSize(ShaderPropertyKind kind);

// The one container of shader property values: named values grouped by kind
// in three parallel arrays (names, descriptors, data offsets into one byte
// buffer), so that a sheet is hashed, copied and handed to the render thread
// as flat memory. Kind k occupies positions [bound k, bound k+1); positions
// shift when a property of a lower kind is added, data offsets never move.
//
// In linear colour space, colour-flagged values are stored converted to
// linear (x, y, z of vectors) and converted back by GetFloat and GetColor.
//
// Threads: not locked. One thread fills a sheet; afterwards it may be shared
// read-only (counted references) or flattened for the render thread.
// A stamp none was given before (never 0), for sheets' and saved values'
// places; any thread.
uint64_t TakePropertyPlacesStamp();

class ShaderPropertySheet : public ThreadSharedObject<ShaderPropertySheet>
{
public:
    explicit ShaderPropertySheet(MemLabelId label);
    ShaderPropertySheet(const ShaderPropertySheet& other, MemLabelId label);
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;
    virtual ~ShaderPropertySheet();
    // Whether a derived per-draw sheet carries data of its own.
    virtual bool HasDynamicData() const { return false; }

    // A sheet allocated under the label, with one reference.
    static ShaderPropertySheet* Create(MemLabelId label);

    // Counts and layout.
    int32_t GetPropertyCount() const { return m_Bounds[kShaderPropKindCount]; }
    int32_t GetKindBegin(ShaderPropertyKind kind) const { return m_Bounds[kind]; }
    int32_t GetKindEnd(ShaderPropertyKind kind) const { return m_Bounds[kind + 1]; }
    FastPropertyName GetName(int32_t position) const;
    uint32_t GetDescriptor(int32_t position) const { return m_Descs[static_cast<size_t>(position)]; }
    int32_t GetDataOffset(int32_t position) const { return static_cast<int32_t>(GetDescriptor(position) & kShaderPropDescOffsetMask); }
    int32_t GetArraySize(int32_t position) const
    {
        return static_cast<int32_t>((GetDescriptor(position) >> kShaderPropDescArraySizeShift) & kShaderPropDescArraySizeMask);
    }
    bool IsColor(int32_t position) const { return (GetDescriptor(position) & kShaderPropDescColorFlag) != 0; }
    bool IsTextureCompanion(int32_t position) const { return (GetDescriptor(position) & kShaderPropDescCompanionFlag) != 0; }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    template <class T> const T* GetValueAtOffset(int32_t offset) const { return reinterpret_cast<const T*>(m_Data.data() + offset); }
    const TextureBindingRecord& GetTextureRecordAtOffset(int32_t offset) const { return *GetValueAtOffset<TextureBindingRecord>(offset); }
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    uint8_t GetFlag() const { return m_Flag; }

    // Where the values are: a stamp that stands while every property keeps
    // its position, its descriptor and its bytes in the same data buffer.
    // Value writes keep it; every addition, descriptor flag, data reservation,
    // copy of another sheet's layout, clear and read drops it to 0, which is
    // no stamp. A writer that keeps a pointer to a value (GetWritableValue)
    // stamps the sheet and writes there again only while the stamp stands;
    // no two sheets are ever given one stamp. Only the thread that fills the
    // sheet reads or gives its stamp.
    uint64_t GetPlacesStamp() const { return m_PlacesStamp; }
    // The stamp, a new one from the process-wide count when there is none.
    uint64_t StampPlaces()
    {
        if (m_PlacesStamp == 0) [[unlikely]]
            m_PlacesStamp = TakePropertyPlacesStamp();
        return m_PlacesStamp;
    }
    // The bytes of the value at a position, for a writer that stamped the
    // sheet: they stay where they are while the stamp stands.
    uint8_t* GetWritableValue(int32_t position) { return GetValuePointer(position); }
    // The start of the values, for the same writer: a kept pointer's offset
    // from it holds in every sheet of the same layout.
    uint8_t* GetWritableData() { return m_Data.data(); }

    // Look-up within one kind; -1 when absent.
    int32_t FindPropertyIndex(FastPropertyName name, ShaderPropertyKind kind) const;
    // The same, tried first at `hint` within the kind (the index a shader's
    // property table gives for sheets built from its defaults), searched when
    // the name is not there.
    int32_t FindPropertyIndex(FastPropertyName name, ShaderPropertyKind kind, int32_t hint) const
    {
        const int32_t position = m_Bounds[kind] + hint;
        if (hint >= 0 && position < m_Bounds[kind + 1] && m_Names[static_cast<size_t>(position)] == name.index)
            return position;
        return FindPropertyIndex(name, kind);
    }
    int32_t FindFloatPropertyIndex(FastPropertyName name) const { return FindPropertyIndex(name, kShaderPropFloat); }
    int32_t FindVectorPropertyIndex(FastPropertyName name) const { return FindPropertyIndex(name, kShaderPropVector); }
    // The data offset of the named value; -1 when absent.
    int32_t FindFloatProperty(FastPropertyName name) const { return FindDataOffset(name, kShaderPropFloat); }
    int32_t FindVectorProperty(FastPropertyName name) const { return FindDataOffset(name, kShaderPropVector); }
    int32_t FindMatrixProperty(FastPropertyName name) const { return FindDataOffset(name, kShaderPropMatrix); }
    int32_t FindTextureProperty(FastPropertyName name) const { return FindDataOffset(name, kShaderPropTexture); }
    int32_t FindBufferProperty(FastPropertyName name) const { return FindDataOffset(name, kShaderPropBuffer); }
    bool HasProperty(FastPropertyName name) const;
    // The position of the texture within the texture range; -1 when the
    // sheet has no names or not this one.
    int32_t FindTextureIndex(FastPropertyName name) const;
    // Values at a position, colour-flagged ones converted back to gamma in
    // linear colour space.
    float GetFloat(int32_t position) const;
    ColorRGBAf GetColor(int32_t position) const;

    // Adds a property of arrayLength elements (1..1023) at the end of its
    // kind, its value zeroed at the end of the data. A value that would end
    // past the data limit is refused with an error naming the property: -1.
    int32_t AddProperty(FastPropertyName name, ShaderPropertyKind kind, int32_t arrayLength);
    // The existing property of that kind and name, else AddProperty; flag
    // kShaderPropFlagNameIsNew skips the search.
    int32_t FindOrAddProperty(FastPropertyName name, ShaderPropertyKind kind, int32_t arrayLength, uint32_t flags);

    // Setters; each adds the property when missing (a refused add sets
    // nothing). kShaderPropFlagColor marks the float or vector as a colour
    // for good.
    void SetFloat(FastPropertyName name, uint32_t flags, float value);
    void SetVector(FastPropertyName name, const Vector4f& value, uint32_t flags);
    // SetFloat and SetVector with no flags, the name looked for at `hint`
    // first (FindPropertyIndex with a hint). Answer the position written, -1
    // when none was (a refused add).
    int32_t SetFloatAtHint(int32_t hint, FastPropertyName name, float value);
    int32_t SetVectorAtHint(int32_t hint, FastPropertyName name, const Vector4f& value);
    // Whether the property at the position is the name, of the kind.
    bool HoldsAt(int32_t position, ShaderPropertyKind kind, FastPropertyName name) const
    {
        return position >= m_Bounds[kind] && position < m_Bounds[kind + 1] && m_Names[static_cast<size_t>(position)] == name.index;
    }
    // The same writes at a position that holds a float (a vector), as
    // HoldsAt answered.
    [[gnu::always_inline]] void SetFloatAt(int32_t position, float value)
    {
        if (IsColor(position) && GetActiveColorSpace() == kLinearColorSpace)
            StoreColorFloat(position, value);
        else
            std::memcpy(GetValuePointer(position), &value, sizeof(value));
    }
    [[gnu::always_inline]] void SetVectorAt(int32_t position, const Vector4f& value)
    {
        if (IsColor(position) && GetActiveColorSpace() == kLinearColorSpace)
            StoreVector(position, value);
        else
            std::memcpy(GetValuePointer(position), &value, sizeof(value));
    }
    // The same writes with the position's descriptor read before (from this
    // sheet or from one it is a copy of: the same descriptors at the same
    // positions).
    [[gnu::always_inline]] void SetFloatWithDescriptor(int32_t position, uint32_t descriptor, float value)
    {
        if ((descriptor & kShaderPropDescColorFlag) != 0 && GetActiveColorSpace() == kLinearColorSpace)
            StoreColorFloat(position, value);
        else
            std::memcpy(m_Data.data() + (descriptor & kShaderPropDescOffsetMask), &value, sizeof(value));
    }
    [[gnu::always_inline]] void SetVectorWithDescriptor(int32_t position, uint32_t descriptor, const Vector4f& value)
    {
        if ((descriptor & kShaderPropDescColorFlag) != 0 && GetActiveColorSpace() == kLinearColorSpace)
            StoreVector(position, value);
        else
            std::memcpy(m_Data.data() + (descriptor & kShaderPropDescOffsetMask), &value, sizeof(value));
    }
    // The bytes of the value as they are, at the descriptor's offset: for a
    // value that needs no conversion (not a colour, or gamma colour space).
    [[gnu::always_inline]] void StoreWithDescriptor(uint32_t descriptor, const void* value, size_t size)
    {
        std::memcpy(m_Data.data() + (descriptor & kShaderPropDescOffsetMask), value, size);
    }
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, uint32_t flags);
    void SetBuffer(FastPropertyName name, int32_t handle, uint32_t flags);
    // Writes one component (0..3), starting from the stored vector or, when
    // there is none, from the default.
    void SetVectorComponent(FastPropertyName name, int32_t component, const Vector4f& defaultValue, uint32_t flags, float value);
    // Copies count elements (zeros for a null source), at most 1023 and never
    // more than an existing property holds, each cap logged as a warning.
    // Answers the position, -1 for a count of 0 or less or a refused add.
    int32_t SetArray(FastPropertyName name, ShaderPropertyKind kind, const void* source, int32_t count);

    // Texture setters: the texture property is added with its companions when
    // missing. "_TexelSize" and "_HDR" follow the texture; "_ST" is left.
    void SetTexture(const TexturePropertyNames& names, const PropertySheetTexture* texture);
    void SetTextureAlternate(const TexturePropertyNames& names, const PropertySheetTexture* texture);
    void SetTextureWithScaleAndOffset(const TexturePropertyNames& names, const PropertySheetTexture* texture, const float scale[2],
                                      const float offset[2]);
    void SetTextureAlternateWithScaleAndOffset(const TexturePropertyNames& names, const PropertySheetTexture* texture,
                                               const float scale[2], const float offset[2]);
    void SetTextureFromBinding(const TexturePropertyNames& names, const ShaderTextureBinding* binding);
    void SetTextureFromIdAndSize(const TexturePropertyNames& names, int32_t textureID, int32_t width, int32_t height, float texelWidth,
                                 float texelHeight);
    // Scale and offset snap to exactly (1, 1) and (0, 0) within 1e-6.
    void SetTextureScaleAndOffset(const TexturePropertyNames& names, const float scale[2], const float offset[2]);
    // Component 0, 1 scale x, y; 2, 3 offset x, y.
    void SetTextureScaleOrOffsetComponent(const TexturePropertyNames& names, int32_t component, float value);
    // Binds an id to the texture (added without companions when missing).
    void SetTextureID(FastPropertyName name, int32_t textureID, int32_t dimension, int32_t extraWord);
    void SetTextureRecord(const TexturePropertyNames& names, const TextureBindingRecord& record);
    // Adds the texture with its three companions; answers its data offset
    // (-1 when refused).
    int32_t AddTextureProperty(const TexturePropertyNames& names, const TexturePropertyDefault* defaultDescription);
    // The named texture's binding and companions from another sheet; nothing
    // when the other sheet lacks it.
    void CopyTextureFrom(const ShaderPropertySheet& other, const TexturePropertyNames& names);
    // Unbinds the texture id wherever it is bound.
    void ClearTextureReferences(int32_t textureID);

    // Whole sheet.
    void CopyFrom(const ShaderPropertySheet& other);
    // The same, for a sheet that was a copy of the other's lineage: when the
    // two hold the same properties at the same places (names, descriptors and
    // bounds compared), only the values, hashes and flag are copied, sixteen
    // bytes at a time as values are written (a wider read of a value just
    // written waits for the write to reach the cache).
    void CopyValuesFrom(const ShaderPropertySheet& other);
    // The same copy of the values, hashes and flag for a caller that knows
    // the two sheets hold the same properties at the same places (no
    // compare); the places stamp stands.
    [[gnu::always_inline]] void CopyValuesOfSameLayoutFrom(const ShaderPropertySheet& other)
    {
        const size_t bytes = m_Data.size();
        DebugAssert(other.m_Data.size() == bytes && other.m_Names.size() == m_Names.size());
        uint8_t* to = m_Data.data();
        const uint8_t* from = other.m_Data.data();
        // Two sixteen-byte pieces a round, then the last sixteen bytes over
        // what the rounds copied: every copy of a sheet of this size reads
        // the pieces the copy before wrote.
        size_t offset = 0;
        for (; offset + 32 <= bytes; offset += 32)
        {
            std::memcpy(to + offset, from + offset, 16);
            std::memcpy(to + offset + 16, from + offset + 16, 16);
        }
        if (offset + 16 <= bytes)
        {
            std::memcpy(to + offset, from + offset, 16);
            offset += 16;
        }
        if (offset < bytes && bytes >= 16)
            std::memcpy(to + bytes - 16, from + bytes - 16, 16);
        else
        {
            for (; offset + 4 <= bytes; offset += 4)
                std::memcpy(to + offset, from + offset, 4);
            for (; offset < bytes; ++offset)
                to[offset] = from[offset];
        }
        m_Hash = other.m_Hash;
        m_LayoutHash = other.m_LayoutHash;
        m_Flag = other.m_Flag;
    }
    // Bytes CopyFromIntoStorage needs for a copy of this sheet.
    size_t GetArrayStorageSize() const;
    // Becomes a copy of the other sheet whose three arrays live in `storage`
    // (other.GetArrayStorageSize() bytes, 16-byte aligned), memory of the
    // sheet's owner that the sheet never frees: the owner's block and the
    // arrays are allocated and freed as one. An array that grows moves to a
    // block of its own.
    void CopyFromIntoStorage(const ShaderPropertySheet& other, void* storage);
    void Clear(bool keepMemory);
    void ReserveProperties(int32_t count);
    void ReserveData(size_t bytes);
    void ComputeHash();

    // The flat form: bounds, names, descriptors, data, hash, layout hash.
    size_t GetFlattenedSize() const;
    void WriteFlattened(void* destination) const;
    // False (and the sheet left empty) when the bytes are not a flat sheet.
    bool ReadFlattened(const void* source, size_t totalSize);

private:
    // Places its pending additions into the name and descriptor arrays.
    friend class DeferredPropertySheet;

    int32_t FindDataOffset(FastPropertyName name, ShaderPropertyKind kind) const;
    uint8_t* GetValuePointer(int32_t position) { return m_Data.data() + GetDataOffset(position); }
    TextureBindingRecord& TextureRecordAtOffset(int32_t offset) { return *reinterpret_cast<TextureBindingRecord*>(m_Data.data() + offset); }
    void StoreVector(int32_t position, Vector4f value);
    void StoreColorFloat(int32_t position, float value);
    int32_t FindOrAddTexture(const TexturePropertyNames& names);
    int32_t AddTextureRecord(FastPropertyName name);
    void SetTextureFromObject(const TexturePropertyNames& names, const PropertySheetTexture* texture, bool alternate);
    void ClearTextureBinding(int32_t textureOffset, FastPropertyName name);
    // Writes a companion vector (0 "_ST", 1 "_TexelSize", 2 "_HDR"), linking
    // it to the texture record first when needed.
    void WriteTextureCompanion(int32_t textureOffset, const TexturePropertyNames& names, int32_t companion, const Vector4f& value);
    // Values moved or may have: the stamp no longer stands.
    void PlacesMoved() { m_PlacesStamp = 0; }

    int32_t m_Bounds[kShaderPropKindCount + 1];
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descs;
    dynamic_array<uint8_t> m_Data;
    uint32_t m_Hash;
    uint32_t m_LayoutHash;
    uint8_t m_Flag;
    uint64_t m_PlacesStamp = 0;
};
