/*
 * Registers the mesh combiner's, mouse look's and activation trigger's classes into one image, so
 * that a caller loading the app's assembly needs a single call.
 */
#include "App/Media/Utilities/SceneUtilities.h"

#include "App/Media/Utilities/ActivationTrigger.h"
#include "App/Media/Utilities/MeshCombiner.h"
#include "App/Media/Utilities/MouseLookController.h"
#include "Host/ManagedRuntime/Image.h"

namespace Media
{
void RegisterSceneUtilityClasses(managed::Image& image)
{
    RegisterMeshCombinerClasses(image);
    RegisterMouseLookClasses(image);
    RegisterActivationTriggerClasses(image);
}
} // namespace Media
