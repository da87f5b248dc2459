#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/ControllerConstant.h"

// The check a loaded controller constant passes before anything evaluates it:
// the state machine and blend tree evaluations follow the stored indices into
// the arrays unchecked.
namespace gestalo
{
// Null when the constant is sound for a controller of clipCount clips, else
// what is wrong with it. Refused: a null record in any table; parameters
// without their default values, or defaults laid out otherwise, or a
// parameter index outside its kind's values; a layer whose state machine or
// synchronized layer index is outside its state machine's; a state machine
// whose default state is not one of its states; a transition or selector
// destination that is neither none, a state nor a selector state; a state's
// blend tree index neither -1 nor one of its blend trees, or fewer of them
// than its state machine's synchronized layers; a blend tree child that does
// not come after its node and inside the tree; a node whose blending data
// lacks an entry per child (positions, magnitudes and neighbour lists per
// child, the pair arrays per pair of children, thresholds or parameters per
// child), a neighbour outside the children; a leaf clip neither none nor one
// of the clips. Parameter identifiers of conditions and blend nodes are not
// checked: one that names no parameter is treated as absent.
const char* CheckControllerConstant(const ControllerConstant& constant, uint32_t clipCount);
} // namespace gestalo
