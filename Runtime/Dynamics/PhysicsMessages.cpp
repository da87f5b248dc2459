/*
 * Defines the identifiers under which physics sends its messages, and turns one of them into a bit
 * for a game object's supported-message mask.
 */
#include "Runtime/Dynamics/PhysicsMessages.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Math/Vector3.h"

namespace
{
constexpr uint64_t kPhysicsScriptMessage = MessageIdentifier::kSendToScripts;
// Trigger enter and exit go without the interest-mask flag, while the velocity message carries
// that flag alone and is not marked for scripts.
constexpr uint64_t kPhysicsMaskedScriptMessage = MessageIdentifier::kSendToScripts | MessageIdentifier::kUseScriptInterestMask;
} // namespace

MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kPhysicsMaskedScriptMessage, TypeOf<Collision>(), "Collision");
MessageIdentifier kOnCollisionStay("OnCollisionStay", kPhysicsMaskedScriptMessage, TypeOf<Collision>(), "Collision");
MessageIdentifier kOnCollisionExit("OnCollisionExit", kPhysicsMaskedScriptMessage, TypeOf<Collision>(), "Collision");
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kPhysicsScriptMessage, TypeOf<Collider>());
MessageIdentifier kOnTriggerStay("OnTriggerStay", kPhysicsMaskedScriptMessage, TypeOf<Collider>());
MessageIdentifier kOnTriggerExit("OnTriggerExit", kPhysicsScriptMessage, TypeOf<Collider>());
MessageIdentifier kOnJointBreak("OnJointBreak", kPhysicsScriptMessage, TypeOf<float>());
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", MessageIdentifier::kUseScriptInterestMask, TypeOf<Vector3f>());

uint32_t MessageMaskOf(const MessageIdentifier& message)
{
    if (message.GetMessageID() < 0)
        return 0;
    // The one is unsigned, so mask bit 31 is still a valid shift; mask bit 3, for example, gives
    // 8.
    return 1u << message.GetMaskBit();
}
