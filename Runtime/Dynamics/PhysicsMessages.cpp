#include "Runtime/Dynamics/PhysicsMessages.h"

namespace
{
constexpr uint64_t kPhysicsScriptMessage = MessageIdentifier::kSendToScripts | MessageIdentifier::kUseScriptInterestMask;
}

MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kPhysicsScriptMessage);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kPhysicsScriptMessage);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kPhysicsScriptMessage);
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kPhysicsScriptMessage);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kPhysicsScriptMessage);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kPhysicsScriptMessage);

uint32_t MessageMaskOf(const MessageIdentifier& message)
{
    if (message.GetMessageID() < 0)
        return 0;
    return 1u << message.GetMaskBit();
}
