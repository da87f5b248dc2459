/*
 * Queues a message for a script method on a named object; nothing here runs it.
 */
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/Mono/ScriptComponent/ScriptMessageQueue.h"

extern "C" void VeltoSendMessage(const char* objectName, const char* methodName, const char* message)
{
    QueueScriptMessage(objectName, methodName, message);
}
