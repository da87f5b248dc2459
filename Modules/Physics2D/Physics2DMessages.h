#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"

// The 2D physics messages scripts receive: the collision messages carry the
// collision record (the managed "Collision2D" for scripts), the trigger
// messages the other Collider2D, the joint break the joint component.
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak2D;
