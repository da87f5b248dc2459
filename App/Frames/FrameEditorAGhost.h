#pragma once

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"

namespace Frames
{
// One of the first editor's ghost figures: a copy of the figure that shows a
// neighbour frame beside the current one. Its bones are in the order of the
// figure's; the counter label is that of slots 0 and 2 (null on the others).
class FrameEditorAGhost final : public managed::Object
{
    MANAGED_CLASS(FrameEditorAGhost, managed::Object)

public:
    managed::Ref<VeltoEngine::GameObject> figure;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Transform>>> bones;
    managed::Ref<VeltoEngine::GameObject> counterLabel;
};
} // namespace Frames
