/*
 * Collects statically declared messages in an intrusive linked list and gives them ids. Each
 * constructor pushes its object on the list; MessageRegistry::Initialize then sorts the
 * declarations, merges those with equal names into one record, and writes the id and the merged
 * options back into every identifier. Clear undoes the numbering but leaves the list intact, so
 * Initialize can run again.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Zero before any static initialiser runs, so declarations may link in any
// order.
MessageIdentifier* s_FirstMessageIdentifier;

constexpr uint64_t kMessageMaskBitShift = 32;
// Covers the low 32 bits, which hold declared options; the high 32 are reserved for the mask bit
// added during numbering.
constexpr uint64_t kMessageDeclaredOptionsMask = (uint64_t(1) << kMessageMaskBitShift) - 1;

const char* MessageParameterName(const Type* type)
{
    return type != nullptr ? type->GetName() : "";
}
} // namespace

MessageIdentifier::MessageIdentifier(const char* name, uint64_t options, const Type* parameterType, const char* scriptParameterClassName)
    : m_Name(name), m_Options(options & kMessageDeclaredOptionsMask), m_ParameterType(parameterType),
      m_ScriptParameterClassName(scriptParameterClassName), m_Next(s_FirstMessageIdentifier)
{
    s_FirstMessageIdentifier = this;
}

// Unlinks through a pointer to the previous link, so removing the head needs no special case.
MessageIdentifier::~MessageIdentifier()
{
    for (MessageIdentifier** link = &s_FirstMessageIdentifier; *link != nullptr; link = &(*link)->m_Next)
    {
        if (*link == this)
        {
            *link = m_Next;
            break;
        }
    }
}

MessageIdentifier* MessageIdentifier::GetFirst()
{
    return s_FirstMessageIdentifier;
}

void MessageRegistry::Initialize()
{
    dynamic_array<MessageIdentifier*> declared(kMemTempAlloc);
    for (MessageIdentifier* message = MessageIdentifier::GetFirst(); message != nullptr; message = message->GetNext())
        declared.push_back(message);
    // Equal names must end up adjacent, because the merge below compares with the last record
    // alone. The type name breaks ties; a declaration without a type sorts first, as the empty
    // string.
    std::stable_sort(declared.begin(), declared.end(),
                     [](const MessageIdentifier* a, const MessageIdentifier* b)
                     {
                         const int order = strcmp(a->GetName(), b->GetName());
                         if (order != 0)
                             return order < 0;
                         return strcmp(MessageParameterName(a->GetParameterType()), MessageParameterName(b->GetParameterType())) < 0;
                     });

    m_Records.clear();
    for (MessageIdentifier* message : declared)
    {
        // Drops a mask bit left by an earlier numbering, which would otherwise be merged with the
        // new one.
        const uint64_t declaredOptions = message->m_Options & kMessageDeclaredOptionsMask;
        if (m_Records.empty() || strcmp(m_Records.back().name, message->GetName()) != 0)
        {
            MessageRecord record{};
            record.name = message->GetName();
            m_Records.push_back(record);
        }
        // Taken after the push_back, which may move the records.
        MessageRecord& record = m_Records.back();
        record.options |= declaredOptions;
        if (record.scriptParameterClassName == nullptr)
            record.scriptParameterClassName = message->GetScriptParameterClassName();
        const Type* parameter = message->GetParameterType();
        // The first declaration with a type fills the record, even when earlier ones of that name
        // had none.
        if (parameter != nullptr && record.parameterTypeRecord == nullptr)
            record.parameterTypeRecord = parameter;
        else if (parameter != nullptr && parameter != record.parameterTypeRecord)
            ErrorString(Format("The message %s is declared with two parameter types: %s and %s.", record.name,
                               record.parameterTypeRecord->GetName(), parameter->GetName())
                            .c_str());
        message->m_MessageID = static_cast<int32_t>(m_Records.size() - 1);
    }

    for (size_t id = 0; id < m_Records.size(); ++id)
    {
        MessageRecord& record = m_Records[id];
        // Stores the bit's number, not a shifted mask: id 37 gets 37 % 32 = 5, the same bit as id
        // 5.
        if (record.options & MessageIdentifier::kUseScriptInterestMask)
            record.options |= uint64_t(id % 32) << kMessageMaskBitShift;
        if (const Type* parameter = record.parameterTypeRecord)
        {
            record.hasParameterType = true;
            record.parameterType.typeName = parameter->GetName();
            record.parameterType.runtimeTypeIndex = parameter->runtimeTypeIndex;
            record.parameterType.descendantCount = parameter->descendantCount;
            record.parameterType.isEngineObject = parameter->IsDerivedFrom(TypeOf<Object>());
        }
    }
    // A second pass, since an identifier's options are complete only after all declarations of its
    // name are merged and the mask bit is added.
    for (MessageIdentifier* message : declared)
        message->m_Options = m_Records[static_cast<size_t>(message->m_MessageID)].options;
}

void MessageRegistry::Clear()
{
    m_Records.clear();
    for (MessageIdentifier* message = MessageIdentifier::GetFirst(); message != nullptr; message = message->GetNext())
    {
        message->m_MessageID = -1;
        message->m_Options &= kMessageDeclaredOptionsMask;
    }
}

// Linear search by name; a null name answers -1 like an unknown one.
int32_t MessageRegistry::FindMessageID(const char* name) const
{
    if (name == nullptr)
        return -1;
    for (size_t id = 0; id < m_Records.size(); ++id)
        if (strcmp(m_Records[id].name, name) == 0)
            return static_cast<int32_t>(id);
    return -1;
}
