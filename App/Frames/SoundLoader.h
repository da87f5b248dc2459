#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
// The project's sound, on the service object beside its audio source (the
// clip playback starts and stops): loads a sound file the user chose,
// remembers the choice per app mode in the preference store, plays and
// stops a preview and lays out the sound list's rows. Main thread only.
class SoundLoader final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SoundLoader, VeltoEngine::MonoBehaviour)

public:
    using RowList = managed::Collections::Generic::List<managed::Ref<VeltoEngine::GameObject>>;

    // Height of one row of the list.
    static constexpr float kRowHeight = 76.8f;

    SoundLoader();

    void Start();
    // The content fitted to the rows (scrolling only when they do not fit)
    // and the rows' and title's font sizes from their widths.
    void LayoutRows();
    // The sound a project or the app mode's entry names; the sound itself
    // arrives through the load coroutine, so nothing happens.
    void NoteSoundName(managed::String* name);
    void PlayPreview();
    void StopPreview();
    // The load coroutine, started by name with the file's URL.
    managed::Ref<managed::IEnumerator> LoadSoundFile(managed::String* url);
    // The preference key of the app mode's sound.
    static managed::Ref<managed::String> SoundKey();

    managed::Ref<managed::String> title;
    managed::Ref<RowList> rows;
    float spareHeight = 0.0f;
    int32_t specialRowCount = 0;
    managed::Ref<VeltoEngine::UI::Text> titleText;
    managed::Ref<VeltoEngine::GameObject> listContent;
    managed::Ref<VeltoEngine::GameObject> busyPanel;
    managed::Ref<VeltoEngine::GameObject> soundControls;
    managed::Ref<VeltoEngine::GameObject> pendingButton;
    managed::Ref<VeltoEngine::GameObject> editorHost;
    managed::Ref<managed::String> soundName;

private:
    // The button handed to the button-object handler of the active scene's
    // editor.
    void HandPendingButton();
};
} // namespace Frames
