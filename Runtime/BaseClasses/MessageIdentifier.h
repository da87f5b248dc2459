#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Utilities/dynamic_array.h"

// A named message, declared as a static object:
//     MessageIdentifier kOnDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, TypeOf<Component>());
// Declarations link themselves into one list when the program loads; the
// message registry numbers them when the engine initialises (by name, so the
// numbers are the same in every run). Until then a message's id is -1 and
// sending it does nothing.
class MessageIdentifier
{
public:
    enum Options : uint64_t
    {
        kNoOptions = 0,
        kSendToScripts = 1 << 0,
        kDontSendToDisabled = 1 << 2,    // only to enabled behaviours
        kUseScriptInterestMask = 1 << 3, // gives the message a bit of each game object's mask
    };

    // The parameter type is a registered type record (TypeOf<int>(), an engine
    // class) or null for none; the managed class name, when given, is the
    // class scripts receive the argument as.
    MessageIdentifier(const char* name, uint64_t options = kNoOptions, const Type* parameterType = nullptr,
                      const char* scriptParameterClassName = nullptr);
    ~MessageIdentifier();
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    const char* GetName() const { return m_Name; }
    // The declared options; after numbering, a message with
    // kUseScriptInterestMask holds its mask bit (id mod 32) in the high word.
    uint64_t GetOptions() const { return m_Options; }
    const Type* GetParameterType() const { return m_ParameterType; }
    const char* GetScriptParameterClassName() const { return m_ScriptParameterClassName; }
    int32_t GetMessageID() const { return m_MessageID; }
    uint32_t GetMaskBit() const { return static_cast<uint32_t>(m_Options >> 32); }

    static MessageIdentifier* GetFirst();
    MessageIdentifier* GetNext() const { return m_Next; }

private:
    friend class MessageRegistry;

    const char* m_Name;
    uint64_t m_Options;
    const Type* m_ParameterType;
    const char* m_ScriptParameterClassName;
    int32_t m_MessageID = -1;
    MessageIdentifier* m_Next;
};

// The numbered messages. Ids follow the byte order of the names (strcmp).
// Declarations of one name share one id and one record, whose options are the
// union of theirs; declarations that name different parameter types are
// reported and the record keeps the first in name order of the types.
class MessageRegistry
{
public:
    struct ParameterTypeRecord
    {
        const char* typeName;
        uint32_t runtimeTypeIndex;
        uint32_t descendantCount;
        bool isEngineObject;
    };

    struct MessageRecord
    {
        const char* name;
        const char* scriptParameterClassName; // null when none
        bool hasParameterType;
        ParameterTypeRecord parameterType;
        const Type* parameterTypeRecord; // null when none
        uint64_t options;
    };

    MessageRegistry() : m_Records(kMemBaseObject) {}

    // Numbers every declared message and rebuilds the records.
    void Initialize();
    void Clear();

    size_t GetMessageCount() const { return m_Records.size(); }
    const MessageRecord& GetMessage(int32_t messageID) const { return m_Records[static_cast<size_t>(messageID)]; }
    // -1 for a name no message has.
    int32_t FindMessageID(const char* name) const;

private:
    dynamic_array<MessageRecord> m_Records;
};
