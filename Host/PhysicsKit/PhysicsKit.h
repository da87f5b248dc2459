#pragma once

// The rigid-body physics kit: what the engine's physics module calls.
#include "Host/PhysicsKit/KitCooking.h"
#include "Host/PhysicsKit/KitExtensions.h"
#include "Host/PhysicsKit/KitJoints.h"
#include "Host/PhysicsKit/KitObjects.h"
#include "Host/PhysicsKit/KitScene.h"
#include "Host/PhysicsKit/KitTypes.h"
