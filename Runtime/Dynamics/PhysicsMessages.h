#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageIdentifier.h"

// The physics messages scripts receive. The collision and trigger-stay
// messages have a bit in every game object's supported-message mask, from
// which colliders choose their contact reports. Trigger messages carry the
// other Collider, collision messages the collision record (the managed
// "Collision" for scripts), the joint break the force magnitude.
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnJointBreak;
// Sent after a step's write-back with the body's linear velocity (Vector3f)
// to game objects whose mask has its bit.
extern MessageIdentifier kOnDidVelocityChange;

// The message's bit in a game object's supported-message mask; 0 before the
// messages are numbered.
uint32_t MessageMaskOf(const MessageIdentifier& message);
