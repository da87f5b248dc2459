#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"

// The physics messages scripts receive. Each has a bit in every game object's
// supported-message mask, from which colliders choose their contact reports.
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnTriggerExit;

// The message's bit in a game object's supported-message mask; 0 before the
// messages are numbered.
uint32_t MessageMaskOf(const MessageIdentifier& message);
