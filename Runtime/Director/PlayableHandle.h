#pragma once

#include "Runtime/Director/Core/Playable.h"

// The handle the managed playable handles carry: {handle node, version},
// valid while the node's version equals the handle's with bit 0 cleared.
using PlayableHandle = HPlayable;
