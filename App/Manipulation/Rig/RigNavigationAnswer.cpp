/*
 * Passes a frame editor's request for a joint capture on to the FigureRig found by tag.
 * InstallRigNavigationAnswer hands over one shared object without state of its own.
 */
#include "App/Manipulation/Rig/RigNavigationAnswer.h"

#include "App/Frames/FrameNavigationServices.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"

namespace Manipulation
{
namespace
{
class RigNavigation final : public Frames::FrameNavigationServices
{
public:
    // A scene without the tagged object or its rig raises the null
    // reference, as the part controllers' own capture does.
    void CaptureJointPoints(Frames::FrameEditorA&) override
    {
        // Looked up again on each call, so no reference to a rig is held between calls.
        managed::Ref<VeltoEngine::GameObject> rigObject =
            VeltoEngine::GameObject::FindWithTag(managed::String::Create(ContentNames::kFigureRigTag).Get());
        if (!Posing::IsPresent(rigObject.Get()))
            managed::RaiseNullReferenceException("The figure rig is missing.");
        managed::Ref<FigureRig> rig = rigObject->GetComponent<FigureRig>();
        if (!Posing::IsPresent(rig.Get()))
            managed::RaiseNullReferenceException("The figure rig is missing.");
        // The rig's busy check still applies, so a call during a running capture changes nothing.
        rig->CaptureJointPoints();
    }
};

// Static because Install receives its address, which must outlive the installing call.
RigNavigation s_Navigation;
} // namespace

void InstallRigNavigationAnswer()
{
    Seam<Frames::FrameNavigationServices>::Install(&s_Navigation);
}
} // namespace Manipulation
