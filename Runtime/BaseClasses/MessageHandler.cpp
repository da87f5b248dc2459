/*
 * Turns per-class registrations into a flat table that answers a message with one index
 * calculation. Registrations go into rows indexed by runtime type index; BuildSupportTable then
 * walks each class's base chain once per message and stores the winning handler with a support
 * bit. Delivery reads that table, while the script check still walks the rows. The message
 * registry must be initialised before callbacks are registered, because a row's entries are
 * indexed by message id.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// A handler without a parameter type takes whatever the message sends; a
// message without one sends "void".
const Type* MessageParameterTypeOrVoid(const Type* type)
{
    // Makes a null type compare equal to an explicit void record.
    return type != nullptr ? type : TypeOf<void>();
}
} // namespace

MessageHandler::MessageHandler() : m_Rows(kMemBaseObject), m_Resolved(kMemBaseObject), m_SupportBits(kMemBaseObject) {}

void MessageHandler::Initialize()
{
    m_Registry.Initialize();
}

// Returns the class's row, growing the array when needed, or logs and returns null for a type
// without an index. The pointer holds until the next growth of m_Rows, so callers use it at once
// and don't keep it.
MessageHandler::Row* MessageHandler::RowFor(const Type* type, const char* operation)
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex())
    {
        ErrorString(Format("%s: the class %s has no type index.", operation, type != nullptr ? type->GetName() : "(null)").c_str());
        return nullptr;
    }
    if (m_Rows.size() <= type->runtimeTypeIndex)
        m_Rows.resize_initialized(type->runtimeTypeIndex + 1);
    return &m_Rows[type->runtimeTypeIndex];
}

void MessageHandler::RegisterMessageCallback(const Type* type, const MessageIdentifier& message, MessageCallback callback,
                                             const Type* parameterType, void* userData)
{
    const int32_t messageID = message.GetMessageID();
    // An identifier holds -1 until the registry numbers it, and a negative id would become a huge
    // index in the casts below.
    if (messageID < 0 || static_cast<size_t>(messageID) >= m_Registry.GetMessageCount())
    {
        ErrorString(Format("RegisterMessageCallback: the message %s is not numbered yet.", message.GetName()).c_str());
        return;
    }
    Row* row = RowFor(type, "RegisterMessageCallback");
    if (row == nullptr)
        return;
    if (row->entries.size() <= static_cast<size_t>(messageID))
        row->entries.resize_initialized(static_cast<size_t>(messageID) + 1);
    // A second registration for the same class and message replaces the first.
    row->entries[static_cast<size_t>(messageID)] = Entry{callback, userData, parameterType};
    if (m_Built)
        BuildSupportTable();
}

void MessageHandler::SetScriptDispatch(const Type* type, ScriptMessageDispatch dispatch, ScriptMessageCheck check)
{
    Row* row = RowFor(type, "SetScriptDispatch");
    if (row == nullptr)
        return;
    row->dispatch = dispatch;
    row->check = check;
    if (m_Built)
        BuildSupportTable();
}

// Looks at this class's row alone, without its bases. A missing row, a row too short for the id
// and an entry with a null callback all count as no handler.
const MessageHandler::Entry* MessageHandler::FindOwnEntry(uint32_t runtimeTypeIndex, size_t messageID) const
{
    if (runtimeTypeIndex >= m_Rows.size())
        return nullptr;
    const Row& row = m_Rows[runtimeTypeIndex];
    if (messageID >= row.entries.size() || row.entries[messageID].callback == nullptr)
        return nullptr;
    return &row.entries[messageID];
}

void MessageHandler::BuildSupportTable()
{
    const TypeRegistry& types = GetTypeRegistry();
    const size_t messageCount = m_Registry.GetMessageCount();
    m_ClassCount = types.GetRuntimeTypeCount();
    m_Resolved.clear();
    // One block of m_ClassCount slots per message, all starting without a handler.
    m_Resolved.resize_initialized(messageCount * m_ClassCount, Resolved{nullptr, nullptr, nullptr});
    m_SupportBits.clear();
    // Rounds up to whole 32-bit words: 3 messages and 11 classes need 33 bits, and (33 + 31) / 32
    // gives 2 words.
    m_SupportBits.resize_initialized((messageCount * m_ClassCount + 31) / 32, 0u);

    for (size_t messageID = 0; messageID < messageCount; ++messageID)
    {
        const MessageRegistry::MessageRecord& message = m_Registry.GetMessage(static_cast<int32_t>(messageID));
        const bool sentToScripts = (message.options & MessageIdentifier::kSendToScripts) != 0;
        for (uint32_t index = 0; index < m_ClassCount; ++index)
        {
            // The nearest class up the base chain that has a callback or a
            // script dispatch answers for this one.
            const Entry* entry = nullptr;
            ScriptMessageDispatch dispatch = nullptr;
            const Type* owner = nullptr;
            // Stops at the first class that supplies either kind of handler, and owner is left
            // pointing at that class.
            for (const Type* type = types.GetTypeByRuntimeIndex(index); type != nullptr && entry == nullptr && dispatch == nullptr;
                 type = type->base)
            {
                if (!type->HasValidRuntimeTypeIndex())
                    break;
                entry = FindOwnEntry(type->runtimeTypeIndex, messageID);
                // At one class its own callback wins over the dispatch, but a dispatch here wins
                // over a callback registered further up the chain.
                if (entry == nullptr && sentToScripts && type->runtimeTypeIndex < m_Rows.size())
                    dispatch = m_Rows[type->runtimeTypeIndex].dispatch;
                owner = type;
            }
            if (entry == nullptr && dispatch == nullptr)
                continue;
            if (entry != nullptr && entry->parameterType != nullptr &&
                MessageParameterTypeOrVoid(entry->parameterType) != MessageParameterTypeOrVoid(message.parameterTypeRecord))
            {
                // Classes that inherit the mismatched callback skip it silently, so the error
                // appears once, for the class that registered it.
                if (owner->runtimeTypeIndex == index)
                    ErrorString(Format("The message: %s in the class with type index: %d uses a parameter type that is different from the "
                                       "message's parameter type: %s != %s.",
                                       message.name, static_cast<int>(index), entry->parameterType->GetName(),
                                       MessageParameterTypeOrVoid(message.parameterTypeRecord)->GetName())
                                    .c_str());
                // The slot keeps its null handler and clear bit. The search doesn't resume further
                // up, so a matching callback in a base class isn't used instead.
                continue;
            }
            const size_t slot = messageID * m_ClassCount + index;
            // Exactly one of callback and dispatch is set in a supported slot; HandleMessage
            // relies on this when it calls dispatch without a null test.
            m_Resolved[slot] =
                entry != nullptr ? Resolved{entry->callback, entry->userData, nullptr} : Resolved{nullptr, nullptr, dispatch};
            // The upper bits of the slot pick the word and the low five the bit: with 20 classes,
            // message 2 and type index 5 give slot 45, which is word 1, bit 13.
            m_SupportBits[slot >> 5] |= 1u << (slot & 31);
        }
    }
    m_Built = true;
}

void MessageHandler::Clear()
{
    m_Rows.clear();
    m_Resolved.clear();
    m_SupportBits.clear();
    m_ClassCount = 0;
    m_Built = false;
    m_Registry.Clear();
}

bool MessageHandler::HasMessageCallback(uint32_t runtimeTypeIndex, int32_t messageID) const
{
    // Before the table is built m_ClassCount is 0, so every type index fails here and nothing is
    // delivered.
    if (messageID < 0 || runtimeTypeIndex >= m_ClassCount || static_cast<size_t>(messageID) >= m_Registry.GetMessageCount())
        return false;
    const size_t slot = static_cast<size_t>(messageID) * m_ClassCount + runtimeTypeIndex;
    // The size test guards against a registry that has gained messages since the table was built.
    return slot < m_Resolved.size() && ((m_SupportBits[slot >> 5] >> (slot & 31)) & 1u) != 0;
}

void MessageHandler::HandleMessage(Object& receiver, int32_t messageID, MessageData& data) const
{
    const uint32_t index = receiver.GetRuntimeTypeIndex();
    if (!HasMessageCallback(index, messageID))
        return;
    const Resolved& resolved = m_Resolved[static_cast<size_t>(messageID) * m_ClassCount + index];
    if (resolved.callback != nullptr)
        resolved.callback(resolved.userData, receiver, messageID, data);
    else
        resolved.dispatch(receiver, messageID, data);
}

// Asks the check of the nearest class that has one, and its answer is final even when false. It
// reads the rows directly, so it doesn't depend on the support table.
bool MessageHandler::ScriptImplementsMessage(Object& receiver, int32_t messageID) const
{
    for (const Type* type = receiver.GetType(); type != nullptr && type->HasValidRuntimeTypeIndex(); type = type->base)
    {
        if (type->runtimeTypeIndex < m_Rows.size() && m_Rows[type->runtimeTypeIndex].check != nullptr)
            return m_Rows[type->runtimeTypeIndex].check(receiver, messageID);
    }
    return false;
}

MessageHandler& GetMessageHandler()
{
    // Constructed on the first call, so static initialisers elsewhere can use it whatever the link
    // order.
    static MessageHandler handler;
    return handler;
}

void DeliverMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    GetMessageHandler().HandleMessage(object, message.GetMessageID(), data);
}
