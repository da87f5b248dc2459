#pragma once

// The native side of the managed Animator's internal calls
// (Runtime/Animation/AnimatorServices.h) answered by the Animators of this
// module, installed and removed with the module. A receiver that is not an
// Animator gets the seam's null answers.
void InstallAnimatorCalls();
void RemoveAnimatorCalls();
