#include "App/Manipulation/Controllers/EditorFollowerAnswer.h"

#include "App/Frames/EditorSceneServices.h"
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
} // namespace

void InstallEditorFollowerAnswer()
{
    Frames::InstallEditorService<Frames::EditorFollowerPart>(&s_Follower);
}
} // namespace Manipulation
