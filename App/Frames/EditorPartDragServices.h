#pragma once

#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/EngineClasses.h"

namespace Frames
{
// The part controller on an object marked as dragging (the project reset
// does this to two of its reset targets). Body-part manipulation, above the
// editors, installs the answer over its controllers; the null default does
// nothing.
class PartDragServices
{
public:
    virtual ~PartDragServices() = default;
    virtual void MarkDragging(VeltoEngine::GameObject*) {}
};
VELTO_SEAM(PartDragServices, GetPartDragServices, "")
} // namespace Frames
