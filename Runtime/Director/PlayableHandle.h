#pragma once

#include "Runtime/Director/DirectorHandle.h"

class Playable;

// The handle the managed playable handles carry: {handle node, version},
// valid while the node's version equals the handle's with bit 0 cleared.
using PlayableHandle = DirectorHandle<Playable>;
