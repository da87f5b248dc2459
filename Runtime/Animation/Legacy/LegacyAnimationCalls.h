#pragma once

// The internal calls of the managed Animation and AnimationState reach the
// legacy component through LegacyAnimationServices (LegacyAnimationServices.h); the
// module's start-up installs these answers there. An object that is not an
// Animation answers as the seam's null default: no states, no default clip,
// play and cross-fade change nothing.
void InstallLegacyAnimationCalls();
void RemoveLegacyAnimationCalls();
