/*
 * Asks about, plays and stops the background sound by finding the object with the main camera tag
 * on each call and handing it to the editor's audio service. No reference is kept between calls,
 * so a replaced camera object is picked up.
 */
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Shared/ContentNames.h"

namespace Frames
{
namespace
{
// The view camera's object carries the scene's audio source.
managed::Ref<VeltoEngine::GameObject> AudioObject()
{
    return VeltoEngine::GameObject::FindWithTag(managed::String::Create(ContentNames::kMainCameraTag).Get());
}
} // namespace

bool FrameNavigationServices::HasBackgroundClip(FrameEditorA&)
{
    return GetEditorService<EditorAudioSource>().HasClip(AudioObject().Get());
}

void FrameNavigationServices::PlayBackgroundSound(FrameEditorA&, managed::String*)
{
    GetEditorService<EditorAudioSource>().Play(AudioObject().Get());
}

void FrameNavigationServices::ClearBackgroundClip(FrameEditorA&)
{
    GetEditorService<EditorAudioSource>().Stop(AudioObject().Get());
}
} // namespace Frames
