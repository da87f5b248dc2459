/*
 * Enters the frame classes into a managed image, in one fixed sequence. RegisterFramesClasses adds
 * this namespace's classes alone, while the assembly registration at the end runs a wrapper that
 * first adds the posing kit and the file picker. Two groups come from registrars defined
 * elsewhere, called mid-list so that their classes keep their place.
 */
#include "App/Frames/FrameDial.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/EditorPanelButton.h"
#include "App/Frames/ModeSwitchRecord.h"
#include "App/Frames/ProjectFilePanel.h"
#include "App/Frames/ScreenshotSequence.h"
#include "App/Frames/SoundLoader.h"
#include "App/Frames/FramesKit.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/SpriteSwapButtons.h"
#include "App/Frames/TextureResampler.h"
#include "App/Media/Sharing/FilePicker.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Image.h"

namespace Frames
{
// These stay outside the unnamed namespace below: declared inside it, they would name different
// functions with internal linkage, and the calls would not reach the real definitions.
void RegisterPoseStripHandler(managed::Image& image);
void RegisterPoseEntryButtons(managed::Image& image);
namespace
{
// The frame classes stand on the posing kit's and on the sharing kit's file
// picker: a program without the rest of the app gets them all.
void RegisterPosingAndFramesClasses(managed::Image& image)
{
    Posing::RegisterPosingKitClasses(image);
    Sharing::RegisterFilePickerClasses(image);
    RegisterFramesClasses(image);
}
} // namespace

void RegisterFramesClasses(managed::Image& image)
{
    // The sequence is part of the contract, so a new class goes where the assembly's order puts
    // it, not where it reads best.
    image.Register<PrefsArrayType>();
    image.Register<PrefsStore>();
    image.Register<FrameSnapshot>();
    image.Register<IResizableTexture>();
    image.Register<RowBand>();
    image.Register<ResamplePass>();
    image.Register<TextureResampler>();
    image.Register<RowBandWorker>();
    image.Register<FrameEditorA>();
    image.Register<FrameEditorA::FrameChangedHandler>();
    image.Register<FrameEditorB>();
    image.Register<FrameEditorB::FrameChangedHandler>();
    image.Register<FrameEditorLink>();
    image.Register<WebLinkButton>();
    image.Register<FrameEditorAGhost>();
    image.Register<ModeSwitchRecord>();
    image.Register<ProjectFilePanel>();
    image.Register<ProjectListRow>();
    RegisterPoseStripHandler(image);
    image.Register<FrameDial>();
    image.Register<SpriteSwapButton>();
    image.Register<SpriteSwapPlaceholder>();
    image.Register<ScreenshotSequence>();
    image.Register<SoundLoader>();
    RegisterPoseEntryButtons(image);
    image.Register<EditorPanelButton>();
}

const managed::AssemblyRegistration kFramesAssembly = {kAppAssembly, &RegisterPosingAndFramesClasses};
} // namespace Frames
