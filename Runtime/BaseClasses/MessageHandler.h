#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// A class's handler for one message: called with the registration's user data,
// the receiving object, the message id and the argument.
using MessageCallback = void (*)(void* userData, Object& receiver, int32_t messageID, MessageData& data);
// The script component's catch-all: it hands a message to the object's script.
using ScriptMessageDispatch = void (*)(Object& behaviour, int32_t messageID, MessageData& data);
// Whether an object's script implements a message.
using ScriptMessageCheck = bool (*)(Object& behaviour, int32_t messageID);

// Which classes handle which messages, and how.
//
// Each class (by runtime type index) has a row: a callback per message and,
// for the script component, a default dispatch used for the messages sent to
// scripts that the row has no callback for. Classes answer the messages of
// their base classes unless they register their own. The support table (one
// bit per message and class) is built once every class has registered, when
// the engine's graphics start; a registration after that rebuilds it.
//
// Threads: registration and building on the main thread at start-up;
// delivery from any thread once built.
class MessageHandler
{
public:
    MessageHandler();

    // Numbers the declared messages (the message registry).
    void Initialize();
    const MessageRegistry& GetMessageRegistry() const { return m_Registry; }

    // The parameter type, when given, must be the message's; a class whose
    // callback takes another is reported when the table is built and does not
    // handle the message.
    void RegisterMessageCallback(const Type* type, const MessageIdentifier& message, MessageCallback callback,
                                 const Type* parameterType = nullptr, void* userData = nullptr);
    void SetScriptDispatch(const Type* type, ScriptMessageDispatch dispatch, ScriptMessageCheck check);

    // Resolves every class's row through its base classes and sets the support
    // bits, reporting parameter mismatches.
    void BuildSupportTable();
    bool IsSupportTableBuilt() const { return m_Built; }
    // Forgets rows, table and message numbers.
    void Clear();

    bool HasMessageCallback(uint32_t runtimeTypeIndex, int32_t messageID) const;
    // Calls the class's handler when the class handles the message; nothing
    // otherwise.
    void HandleMessage(Object& receiver, int32_t messageID, MessageData& data) const;
    // The script check of the object's class; false without one.
    bool ScriptImplementsMessage(Object& receiver, int32_t messageID) const;

private:
    struct Entry
    {
        MessageCallback callback = nullptr;
        void* userData = nullptr;
        const Type* parameterType = nullptr;
    };

    struct Row
    {
        dynamic_array<Entry> entries{kMemBaseObject}; // by message id; grown on registration
        ScriptMessageDispatch dispatch = nullptr;
        ScriptMessageCheck check = nullptr;
    };

    struct Resolved
    {
        MessageCallback callback;
        void* userData;
        ScriptMessageDispatch dispatch;
    };

    Row* RowFor(const Type* type, const char* operation);
    const Entry* FindOwnEntry(uint32_t runtimeTypeIndex, size_t messageID) const;

    MessageRegistry m_Registry;
    dynamic_array<Row> m_Rows;
    size_t m_ClassCount = 0;
    dynamic_array<Resolved> m_Resolved;    // message id × class count + type index
    dynamic_array<uint32_t> m_SupportBits; // same numbering
    bool m_Built = false;
};

MessageHandler& GetMessageHandler();

// Delivers a message to one object: the handler of its class, when the class
// handles the message; otherwise nothing.
void DeliverMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data);
inline void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    DeliverMessageToObject(object, message, data);
}
inline void SendObjectMessage(Object& object, const MessageIdentifier& message, MessageData& data)
{
    DeliverMessageToObject(object, message, data);
}
