#include "App/Manipulation/Controllers/EditorFollowerAnswer.h"

#include "App/Frames/EditorPartDragServices.h"
#include "App/Frames/EditorSceneServices.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/PartDragController03.h"
#include "Host/ManagedRuntime/Exception.h"

namespace Manipulation
{
namespace
{
class FollowerAnswer final : public Frames::EditorFollowerPart
{
public:
    void RestoreStoredPosition(VeltoEngine::GameObject* follower) override
    {
        managed::Ref<PartDragController03> controller =
            follower != nullptr ? follower->GetComponent<PartDragController03>() : managed::Ref<PartDragController03>();
        if (!controller)
            managed::RaiseNullReferenceException("The follower has no figure controller.");
        controller->RestoreStoredPosition();
    }
};

FollowerAnswer s_Follower;

class DraggingAnswer final : public Frames::PartDragServices
{
public:
    void MarkDragging(VeltoEngine::GameObject* target) override
    {
        managed::Ref<PartDragController01> controller =
            target != nullptr ? target->GetComponent<PartDragController01>() : managed::Ref<PartDragController01>();
        if (!controller)
            managed::RaiseNullReferenceException("The reset target has no part controller.");
        controller->MarkDragging();
    }
};

DraggingAnswer s_Dragging;
} // namespace

void InstallEditorFollowerAnswer()
{
    Frames::InstallEditorService<Frames::EditorFollowerPart>(&s_Follower);
    Seam<Frames::PartDragServices>::Install(&s_Dragging);
}
} // namespace Manipulation
