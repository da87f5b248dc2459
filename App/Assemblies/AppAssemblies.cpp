/*
 * Builds two assembly lists: the app's own, whose single entry pairs an assembly name with the
 * function that registers its classes, and the player's, which joins that entry to the engine's
 * list. Building a list registers nothing, since the entry holds just a function pointer that is
 * later given the image to fill.
 */
#include "App/Assemblies/AppAssemblies.h"

#include "App/Frames/FramesKit.h"
#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Media/Movies/MovieKitRegistration.h"
#include "App/Media/Recording/RecordingKit.h"
#include "App/Media/Utilities/SceneUtilities.h"
#include "App/Posing/PosingKit.h"
#include "App/Screens/ScreensKit.h"
#include "ScriptingApi/EngineAssemblies/EngineAssemblies.h"

namespace VeltoApp
{
namespace
{
void RegisterAppClasses(managed::Image& image)
{
    MovieKit::RegisterMovieKitClasses(image);
    Media::RegisterSceneUtilityClasses(image);
    Posing::RegisterPosingKitClasses(image);
    Frames::RegisterFramesClasses(image);
    Screens::RegisterScreensClasses(image);
    Manipulation::RegisterUndoAndSelectionClasses(image);
    Manipulation::RegisterPartControllerClasses(image);
    Recording::RegisterRecordingClasses(image);
}

const managed::AssemblyRegistration kAppAssemblies[] = {{Posing::kAppAssembly, &RegisterAppClasses}};
} // namespace

std::span<const managed::AssemblyRegistration> GetAppAssemblies()
{
    return kAppAssemblies;
}

std::span<const managed::AssemblyRegistration> GetPlayerAssemblies()
{
    // Built once, on the first call, and kept in a static, because the returned span only points
    // into the vector and would dangle if this were a local.
    static const std::vector<managed::AssemblyRegistration> assemblies = VeltoEngine::EngineAssembliesWith(GetAppAssemblies());
    return assemblies;
}
} // namespace VeltoApp
