/*
 * Defines the message identifiers that 2D collision, trigger and joint-break events are sent
 * under, each pairing a script method name with its delivery flags and argument type.
 */
#include "Modules/Physics2D/Physics2DMessages.h"

#include "Modules/Physics2D/Collider2D.h"
#include "Runtime/BaseClasses/TypeRegistry.h"

namespace
{
// Only collision messages use the script interest mask, and only they name a managed class for
// their argument. Trigger and joint-break messages share the plain script flag.
constexpr uint64_t kCollisionMessage = MessageIdentifier::kSendToScripts | MessageIdentifier::kUseScriptInterestMask;
constexpr uint64_t kTriggerMessage = MessageIdentifier::kSendToScripts;
} // namespace

MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", kCollisionMessage, TypeOf<Collision2D>(), "Collision2D");
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", kCollisionMessage, TypeOf<Collision2D>(), "Collision2D");
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", kCollisionMessage, TypeOf<Collision2D>(), "Collision2D");
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", kTriggerMessage, TypeOf<Collider2D>());
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", kTriggerMessage, TypeOf<Collider2D>());
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", kTriggerMessage, TypeOf<Collider2D>());
MessageIdentifier kOnJointBreak2D("OnJointBreak2D", kTriggerMessage, TypeOf<Component>());
