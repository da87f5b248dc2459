#include "Runtime/Graphics/Mesh/Mesh.h"

// Deriving the skin arrays from the bone channels belongs to skinning; until
// it is built every mesh answers that it has no bone data, so no skin buffer
// is made.
const void* Mesh::GetBoneInfluences(int bonesPerVertex)
{
    (void)bonesPerVertex;
    return nullptr;
}
