#pragma once

#include <cstdint>

#include "Runtime/Serialize/Json/JsonDocument.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The JSON writing transfer: every field a routine visits becomes one named
// member of the current value, and the finished tree is turned into text.
// Flags read: 1 persistent pointers of managed objects in file-local form,
// 2 fields flagged kSkippableField are left out, 0x80 no
// before-serialization callbacks. The meta flags of every enclosing member
// are inherited; 0x100 writes an 8-bit value as a boolean, 0x1000000 a
// 64-bit value as 16 hexadecimal digits (least significant byte first).
class JsonTransferWriter
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;
    static constexpr bool kIsBuildingTypeTree = false;
    static constexpr bool kIsRemappingPPtrs = false;

    // The root is an empty object unless the text parses to an object, which
    // then receives the members.
    explicit JsonTransferWriter(TransferFlags flags = kNoTransferFlags, const char* text = nullptr);
    JsonTransferWriter(const JsonTransferWriter&) = delete;
    JsonTransferWriter& operator=(const JsonTransferWriter&) = delete;

    TransferFlags GetFlags() const { return m_Flags; }
    FieldMetaFlags GetEffectiveMetaFlags() const { return m_MetaFlags.back(); }
    JsonValue& GetCurrentValue() { return *m_Current; }
    void SetCurrentValue(JsonValue& value) { m_Current = &value; }
    JsonValue& GetRoot() { return m_Document; }
    JsonPoolAllocator& GetAllocator() { return m_Document.GetAllocator(); }

    // One named member holding the value: a scalar, an engine string, an
    // engine type with a TransferJsonWrite routine (JsonEngineTypes.h) or a
    // record with a transfer routine.
    template <class T> void Transfer(const T& value, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        TransferWith(name, metaFlags, [&] { WriteValue(value); });
    }
    // One named member filled by the caller: `write` runs with a new object
    // as the current value (it may add members, or replace it by a scalar).
    template <class Write> void TransferWith(const char* name, FieldMetaFlags metaFlags, Write&& write)
    {
        WriteMember(name, metaFlags, rapidjson::kObjectType, write);
    }
    // The same with a new array as the current value.
    template <class Write> void TransferArrayWith(const char* name, FieldMetaFlags metaFlags, Write&& write)
    {
        WriteMember(name, metaFlags, rapidjson::kArrayType, write);
    }

    // One named member holding an array; each element is written as "data"
    // with meta flags 0. Any container with begin() and end() will do
    // (owning or viewing dynamic_array, std::vector).
    template <class Container>
    void TransferArray(const Container& elements, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        TransferArrayWith(name, metaFlags, [&] {
            for (const auto& element : elements)
                Transfer(element, "data");
        });
    }
    template <class T> void TransferArray(const T* elements, size_t count, const char* name, FieldMetaFlags metaFlags = kNoFieldMetaFlags)
    {
        dynamic_array<T> view;
        view.assign_external(const_cast<T*>(elements), const_cast<T*>(elements) + count);
        TransferArray(view, name, metaFlags);
    }

    // The member "serializedVersion" as a decimal string.
    void SetVersion(int version);
    void SetStringValue(const char* text);
    // Object parent: a new last member (names are not checked for repeats);
    // array parent: appended, the name ignored; else an error and dropped.
    void AppendToParent(JsonValue& parent, const char* name, JsonValue& value);

    // Compact text, or with bit 0 of the pretty flags four spaces a level.
    // Non-finite numbers are written as NaN, Infinity and -Infinity.
    void OutputToString(core::string& output, int prettyFlags = 0) const;

    // Every value kind the writer knows, written into the current value.
    void WriteValue(int8_t value) { m_Current->SetInt(value); }
    void WriteValue(int16_t value) { m_Current->SetInt(value); }
    void WriteValue(int32_t value) { m_Current->SetInt(value); }
    void WriteValue(uint8_t value);
    void WriteValue(uint16_t value) { m_Current->SetUint(value); }
    void WriteValue(uint32_t value) { m_Current->SetUint(value); }
    void WriteValue(int64_t value);
    void WriteValue(uint64_t value);
    void WriteValue(float value) { m_Current->SetDouble(static_cast<double>(value)); }
    void WriteValue(double value) { m_Current->SetDouble(value); }
    void WriteValue(bool value) { m_Current->SetBool(value); }
    void WriteValue(const core::string& value);
    // Compound values: their JSON routine, else their own transfer routine
    // (records of other modules), which only reads the value when writing.
    template <class T> void WriteValue(const T& value)
    {
        if constexpr (requires { TransferJsonWrite(*this, value); })
            TransferJsonWrite(*this, value);
        else
            const_cast<T&>(value).Transfer(*this);
    }

private:
    template <class Write> void WriteMember(const char* name, FieldMetaFlags metaFlags, rapidjson::Type type, Write& write)
    {
        if (!BeginMember(metaFlags))
            return;
        JsonValue* parent = m_Current;
        JsonValue member(type);
        m_Current = &member;
        write();
        EndMember(*parent, name, member);
    }
    bool BeginMember(FieldMetaFlags metaFlags);
    void EndMember(JsonValue& parent, const char* name, JsonValue& member);
    void WriteHex64(uint64_t value);

    TransferFlags m_Flags;
    JsonPoolAllocator m_Pool;
    JsonDocument m_Document;
    JsonValue* m_Current;
    dynamic_array<FieldMetaFlags> m_MetaFlags;
};
