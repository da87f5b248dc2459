#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Serialize/Json/JsonDocument.h"
#include "Runtime/Serialize/Json/JsonEngineTypes.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

// One field being read: its stored version (-1 until asked) and its meta
// flags with those of every enclosing field.
struct JsonReadFrame
{
    int32_t storedVersion;
    FieldMetaFlags metaFlags;
};

// The type name installed while a value of the type is read: the key of
// field renaming for the value's own fields.
template <class T> struct JsonReadTypeName
{
    static const char* Get()
    {
        if constexpr (requires { T::GetTypeString(); })
            return T::GetTypeString();
        else
            return "Generic";
    }
};
#define VELTO_JSON_READ_TYPE_NAME(Type, Name)                                                                                              \
    template <> struct JsonReadTypeName<Type>                                                                                              \
    {                                                                                                                                      \
        static const char* Get() { return Name; }                                                                                          \
    };
VELTO_JSON_READ_TYPE_NAME(int32_t, "int")
VELTO_JSON_READ_TYPE_NAME(uint8_t, "UInt8")
VELTO_JSON_READ_TYPE_NAME(uint16_t, "UInt16")
VELTO_JSON_READ_TYPE_NAME(uint32_t, "unsigned int")
VELTO_JSON_READ_TYPE_NAME(int8_t, "SInt8")
VELTO_JSON_READ_TYPE_NAME(int16_t, "SInt16")
VELTO_JSON_READ_TYPE_NAME(int64_t, "SInt64")
VELTO_JSON_READ_TYPE_NAME(uint64_t, "UInt64")
VELTO_JSON_READ_TYPE_NAME(float, "float")
VELTO_JSON_READ_TYPE_NAME(double, "double")
VELTO_JSON_READ_TYPE_NAME(bool, "bool")
VELTO_JSON_READ_TYPE_NAME(core::string, "string")
VELTO_JSON_READ_TYPE_NAME(Vector2f, "Vector2f")
VELTO_JSON_READ_TYPE_NAME(Vector3f, "Vector3f")
VELTO_JSON_READ_TYPE_NAME(Vector4f, "Vector4f")
VELTO_JSON_READ_TYPE_NAME(Quaternionf, "Quaternionf")
VELTO_JSON_READ_TYPE_NAME(ColorRGBAf, "ColorRGBA")
VELTO_JSON_READ_TYPE_NAME(ColorRGBA32, "ColorRGBA")
VELTO_JSON_READ_TYPE_NAME(int2_storage, "int2_storage")
VELTO_JSON_READ_TYPE_NAME(int3_storage, "int3_storage")
VELTO_JSON_READ_TYPE_NAME(AABB, "AABB")
VELTO_JSON_READ_TYPE_NAME(BoundsInt, "BoundsInt")
VELTO_JSON_READ_TYPE_NAME(Rectf, "Rectf")
VELTO_JSON_READ_TYPE_NAME(RectInt, "RectInt")
VELTO_JSON_READ_TYPE_NAME(Matrix4x4f, "Matrix4x4f")
VELTO_JSON_READ_TYPE_NAME(BitField, "BitField")
VELTO_JSON_READ_TYPE_NAME(PropertyName, "string")
VELTO_JSON_READ_TYPE_NAME(RectOffset, "RectOffset")
VELTO_JSON_READ_TYPE_NAME(Keyframe, "Keyframe")
VELTO_JSON_READ_TYPE_NAME(AnimationCurve, "AnimationCurve")
VELTO_JSON_READ_TYPE_NAME(Gradient, "Gradient")
#undef VELTO_JSON_READ_TYPE_NAME
template <class T> struct JsonReadTypeName<dynamic_array<T>>
{
    static const char* Get() { return "vector"; }
};
template <class T> struct JsonReadTypeName<std::vector<T>>
{
    static const char* Get() { return "vector"; }
};

// The JSON reading transfer: each field is the member of its name in the
// object that stands for the value being read, converted leniently to the
// field's type. A missing member keeps the field's value. The text is parsed
// once; text that is not JSON leaves the root null and every field missing.
class JsonTransferReader
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemappingPPtrs = false;

    // The text is copied into the document.
    explicit JsonTransferReader(const char* text, TransferFlags flags = kNoTransferFlags);
    // In place: strings are decoded inside the caller's buffer, which must
    // outlive the reader; otherwise as above.
    JsonTransferReader(char* text, TransferFlags flags, bool inPlace);
    JsonTransferReader(const JsonTransferReader&) = delete;
    JsonTransferReader& operator=(const JsonTransferReader&) = delete;

    TransferFlags GetFlags() const { return m_Flags; }
    const JsonValue& GetRoot() const { return m_Document; }
    const JsonValue* GetCurrentNode() const { return m_Current; }
    void SetCurrentNode(const JsonValue* node) { m_Current = node; }
    const char* GetCurrentTypeName() const { return m_TypeName; }
    void SetCurrentTypeName(const char* name) { m_TypeName = name; }
    FieldMetaFlags GetMetaFlags() const { return m_Frames.back().metaFlags; }
    size_t GetFrameDepth() const { return m_Frames.size(); }
    void SetRenamingTable(const FieldRenamingTable* table) { m_Renamings = table; }

    void SetVersion(int version) { m_DeclaredVersion = version; }
    int32_t GetDeclaredVersion() const { return m_DeclaredVersion; }
    int32_t GetStoredVersion();
    bool DidReadLastField() const { return m_DidRead; }
    // Binary layout steps of the routines, which text has none of.
    void Align() {}
    // Only text that states its "serializedVersion" has an older layout:
    // without one its members carry the current names.
    bool IsStoredVersion(int version) { return FindChild("serializedVersion") != nullptr && GetStoredVersion() == version; }
    bool IsStoredVersionAtMost(int version) { return FindChild("serializedVersion") != nullptr && GetStoredVersion() <= version; }
    bool IsCurrentVersion() { return FindChild("serializedVersion") == nullptr || GetStoredVersion() == m_DeclaredVersion; }

    // The first member of the name in the current node (an object), or null.
    const JsonValue* FindChild(const char* name) const;
    // FindChild, then the old names of the field under the current type name
    // (the reader's table, then the global one); never at the top level.
    const JsonValue* FindChildOrRenamed(const char* name) const;

    // Reads one field: the steps every field takes, around the conversion.
    template <class T> void Transfer(T& value, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        TransferWith(name, metaFlags, JsonReadTypeName<T>::Get(), [&] { ReadValue(value); });
    }
    // The same steps around the caller's own reading: when the member is
    // found, `read` runs with it as the current node and `typeName` as the
    // current type name (values without a native type, such as managed ones).
    template <class Read> void TransferWith(const char* name, FieldMetaFlags metaFlags, const char* typeName, Read&& read)
    {
        const JsonValue* member = BeginField(name, metaFlags);
        if (member == nullptr)
            return;
        const JsonValue* savedNode = m_Current;
        const char* savedTypeName = m_TypeName;
        m_Current = member;
        m_TypeName = typeName;
        read();
        m_DidRead = true;
        m_Frames.pop_back();
        m_Current = savedNode;
        m_TypeName = savedTypeName;
    }
    template <class T> void TransferArray(T& value, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        Transfer(value, name, metaFlags);
    }
    // The stored type name is the binary forms' concern; a member is found
    // by its name alone.
    template <class T> void TransferWithTypeString(T& value, const char* name, const char*, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        Transfer(value, name, metaFlags);
    }

    // Conversions of the current node into a value of each kind.
    void ReadValue(int32_t& value);
    void ReadValue(int16_t& value);
    void ReadValue(int8_t& value);
    void ReadValue(uint32_t& value);
    void ReadValue(uint16_t& value);
    void ReadValue(uint8_t& value);
    void ReadValue(int64_t& value);
    void ReadValue(uint64_t& value);
    void ReadValue(float& value);
    void ReadValue(double& value);
    void ReadValue(bool& value);
    void ReadValue(core::string& value);
    template <class T> void ReadValue(dynamic_array<T>& value)
    {
        if (ReadContainerShape(value))
            ReadElements(value.data(), value.size());
    }
    template <class T> void ReadValue(std::vector<T>& value)
    {
        if (ReadContainerShape(value))
            ReadElements(value.data(), value.size());
    }
    // Compound values: their JSON routine, else their transfer routine.
    template <class T> void ReadValue(T& value)
    {
        if constexpr (requires { TransferJsonRead(*this, value); })
            TransferJsonRead(*this, value);
        else
            value.Transfer(*this);
    }

    // "Unexpected node type.", for a container member of the wrong kind.
    void LogUnexpectedNode();

private:
    void Parse(char* text, const char* constText);
    const JsonValue* BeginField(const char* name, FieldMetaFlags metaFlags);

    // Null empties, an array sizes the container (true: read its elements),
    // anything else is logged and leaves it.
    template <class Container> bool ReadContainerShape(Container& container)
    {
        if (m_Current->IsNull())
        {
            container.clear();
            return false;
        }
        if (!m_Current->IsArray())
        {
            LogUnexpectedNode();
            return false;
        }
        ResizeContainer(container, m_Current->Size());
        return true;
    }
    template <class T> static void ResizeContainer(dynamic_array<T>& container, size_t count) { container.resize_initialized(count); }
    template <class T> static void ResizeContainer(std::vector<T>& container, size_t count) { container.resize(count); }
    template <class T> void ReadElements(T* elements, size_t count)
    {
        const JsonValue* array = m_Current;
        const char* savedTypeName = m_TypeName;
        m_TypeName = JsonReadTypeName<T>::Get();
        for (size_t i = 0; i < count; ++i)
        {
            m_Current = &(*array)[static_cast<rapidjson::SizeType>(i)];
            ReadValue(elements[i]);
        }
        m_Current = array;
        m_TypeName = savedTypeName;
    }

    TransferFlags m_Flags;
    int32_t m_DeclaredVersion;
    const char* m_TypeName;
    bool m_DidRead;
    const JsonValue* m_Current;
    dynamic_array<JsonReadFrame> m_Frames;
    const FieldRenamingTable* m_Renamings;
    JsonPoolAllocator m_Pool;
    JsonDocument m_Document;
};

// The read routines of the engine types whose JSON form differs from what
// their transfer routine states (or that have none).
void TransferJsonRead(JsonTransferReader& reader, Vector2f& value);
void TransferJsonRead(JsonTransferReader& reader, Vector3f& value);
void TransferJsonRead(JsonTransferReader& reader, Vector4f& value);
void TransferJsonRead(JsonTransferReader& reader, Quaternionf& value);
void TransferJsonRead(JsonTransferReader& reader, int2_storage& value);
void TransferJsonRead(JsonTransferReader& reader, int3_storage& value);
void TransferJsonRead(JsonTransferReader& reader, ColorRGBAf& value);
void TransferJsonRead(JsonTransferReader& reader, ColorRGBA32& value);
void TransferJsonRead(JsonTransferReader& reader, AABB& value);
void TransferJsonRead(JsonTransferReader& reader, BoundsInt& value);
void TransferJsonRead(JsonTransferReader& reader, Rectf& value);
// A hash as its serialized fields: "bytes[0]" to "bytes[15]" (missing bytes
// stay as they are).
void TransferJsonRead(JsonTransferReader& reader, Hash128& value);
void TransferJsonRead(JsonTransferReader& reader, RectInt& value);
void TransferJsonRead(JsonTransferReader& reader, Matrix4x4f& value);
void TransferJsonRead(JsonTransferReader& reader, BitField& value);
void TransferJsonRead(JsonTransferReader& reader, PropertyName& value);
void TransferJsonRead(JsonTransferReader& reader, RectOffset& value);
void TransferJsonRead(JsonTransferReader& reader, Keyframe& value);
void TransferJsonRead(JsonTransferReader& reader, AnimationCurve& value);
void TransferJsonRead(JsonTransferReader& reader, Gradient& value);
