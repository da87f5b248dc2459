/*
 * Answers the first frame editor's background-sound hooks through the audio source on the object
 * tagged as main camera. Each call finds that object by tag again and hands it to the audio
 * service, leaving the editor and string arguments unused.
 */
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorHooks.h"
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

bool FrameEditorHooks::HasBackgroundClip(FrameEditorA&)
{
    return GetEditorService<EditorAudioSource>().HasClip(AudioObject().Get());
}

void FrameEditorHooks::PlayBackgroundSound(FrameEditorA&, managed::String*)
{
    GetEditorService<EditorAudioSource>().Play(AudioObject().Get());
}

void FrameEditorHooks::ClearBackgroundClip(FrameEditorA&)
{
    GetEditorService<EditorAudioSource>().Stop(AudioObject().Get());
}
} // namespace Frames
