#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Vector.h"

// The scene collaborators the frame editors, the timeline knobs and the
// orbit rig reach whose components live elsewhere: each a small interface
// reached by the object that carries the component, with a default that does
// nothing and answers neutral values. Every one has the same shape:
// GetEditorService<T>() answers the installed service (the default when none
// is), InstallEditorService<T>(service) installs one (null puts the default
// back; the installer keeps it alive meanwhile), and ScopedEditorService<T>
// installs one for a test's lifetime. Main thread only.
namespace Frames
{
// The audio source on the editor's service object. Waits for the managed
// audio source component; the default has no clip and never plays.
class EditorAudioSource
{
public:
    virtual ~EditorAudioSource() = default;
    virtual bool HasClip(VeltoEngine::GameObject*) { return false; }
    // The clip's readiness to play (false without a clip).
    virtual bool IsClipReady(VeltoEngine::GameObject*) { return false; }
    virtual bool IsPlaying(VeltoEngine::GameObject*) { return false; }
    virtual void Play(VeltoEngine::GameObject*) {}
    virtual void Stop(VeltoEngine::GameObject*) {}
    virtual float GetVolume(VeltoEngine::GameObject*) { return 1.0f; }
    virtual void SetVolume(VeltoEngine::GameObject*, float) {}
    virtual bool IsMuted(VeltoEngine::GameObject*) { return false; }
    virtual void SetMuted(VeltoEngine::GameObject*, bool) {}
    // A clip loaded from a local file's URL (the sound loader's download):
    // started, polled once per frame until done, then made the source's clip
    // (the download dropped). The default loads nothing: it is done at once
    // and leaves the source without a clip.
    virtual void BeginClipLoad(VeltoEngine::GameObject*, managed::String*) {}
    virtual bool IsClipLoadDone(VeltoEngine::GameObject*) { return true; }
    virtual void TakeLoadedClip(VeltoEngine::GameObject*) {}
    // The source's clip set to none.
    virtual void RemoveClip(VeltoEngine::GameObject*) {}
};

// Bool parameters of the animator on an object, by name. Waits for the
// managed animator component; the default keeps what it was given per object
// and name (false before that), so a toggle reads back what it wrote.
class EditorAnimatorParameters
{
public:
    virtual ~EditorAnimatorParameters() = default;
    virtual bool GetBool(VeltoEngine::GameObject* animated, managed::String* name);
    virtual void SetBool(VeltoEngine::GameObject* animated, managed::String* name, bool value);
    // Forgets every value the default was given.
    virtual void Forget();
};

// The camera rig and the touch-orbit camera on the service object. Waits for
// the orbit rig's component; the default is a disabled rig at yaw and pitch 0.
class EditorCameraRig
{
public:
    virtual ~EditorCameraRig() = default;
    virtual bool IsEnabled(VeltoEngine::GameObject*) { return false; }
    virtual void SetEnabled(VeltoEngine::GameObject*, bool) {}
    // The touch-orbit camera's input flag.
    virtual bool IsInputEnabled(VeltoEngine::GameObject*) { return false; }
    virtual void SetInputEnabled(VeltoEngine::GameObject*, bool) {}
    // Back to the view the rig stored.
    virtual void ApplyStoredView(VeltoEngine::GameObject*) {}
    virtual float GetYaw(VeltoEngine::GameObject*) { return 0.0f; }
    virtual void SetYaw(VeltoEngine::GameObject*, float) {}
    virtual float GetPitch(VeltoEngine::GameObject*) { return 0.0f; }
    virtual void SetPitch(VeltoEngine::GameObject*, float) {}
};

// The finger-drawing overlay on its object. Waits for the sketch overlay
// component; the default is absent and disabled.
class EditorSketchOverlay
{
public:
    virtual ~EditorSketchOverlay() = default;
    virtual bool IsPresent(VeltoEngine::GameObject*) { return false; }
    virtual bool IsEnabled(VeltoEngine::GameObject*) { return false; }
    virtual void SetEnabled(VeltoEngine::GameObject*, bool) {}
    // The drawing flag (strokes are taken) and the drawing-active flag (a
    // stroke is under way).
    virtual bool GetDrawing(VeltoEngine::GameObject*) { return false; }
    virtual void SetDrawing(VeltoEngine::GameObject*, bool) {}
    virtual bool GetDrawingActive(VeltoEngine::GameObject*) { return false; }
    virtual void SetDrawingActive(VeltoEngine::GameObject*, bool) {}
    virtual void ClearAllStrokes(VeltoEngine::GameObject*) {}
};

// The scene switcher and the help overlay on their objects. Wait for the
// switcher and overlay components; the default does nothing.
class EditorSceneSwitcher
{
public:
    virtual ~EditorSceneSwitcher() = default;
    virtual void RestartBlinkCoroutine(VeltoEngine::GameObject*) {}
    virtual void HighlightCurrent(VeltoEngine::GameObject*) {}
    // The help overlay: its panel of the index shown.
    virtual void ShowPanel(VeltoEngine::GameObject*, int32_t) {}
    virtual void Hide(VeltoEngine::GameObject*) {}
};

// The five guided sequences on their host. Waits for the sequences; the
// default begins none.
class EditorGuidedSequences
{
public:
    virtual ~EditorGuidedSequences() = default;
    // `Begin` of sequence 1 to 5 on the host.
    virtual void Begin(VeltoEngine::GameObject*, int32_t) {}
};

// The immediate-mode GUI's depth and texture draw. Waits for the managed
// immediate-mode GUI; the default draws nothing.
class EditorTextureDraw
{
public:
    virtual ~EditorTextureDraw() = default;
    virtual void SetDepth(int32_t) {}
    virtual void DrawTexture(VeltoEngine::Rect, VeltoEngine::Texture*) {}
};

// The undo history on the service object: its stack of parameterless
// actions, its request and enabled flags. Answered by the undo history's own
// library, which sits above the editors; the default has no stack (pushes
// are dropped, the count is 0).
class EditorUndoManager
{
public:
    virtual ~EditorUndoManager() = default;
    virtual void Push(VeltoEngine::GameObject*, managed::Action<>*) {}
    virtual int32_t Count(VeltoEngine::GameObject*) { return 0; }
    virtual void Clear(VeltoEngine::GameObject*) {}
    virtual void RequestUndo(VeltoEngine::GameObject*) {}
    virtual bool IsEnabled(VeltoEngine::GameObject*) { return false; }
    virtual void SetEnabled(VeltoEngine::GameObject*, bool) {}
};

// The selection display's part colliders, on its object. Answered by the
// body-part manipulation above the editors; the default does nothing.
class EditorSelectionColliders
{
public:
    virtual ~EditorSelectionColliders() = default;
    virtual void SetPartCollidersEnabled(VeltoEngine::GameObject*, bool) {}
};

// The figure controller on an object moving back to its stored position.
// Answered by the part controllers above the editors; the default does
// nothing.
class EditorFollowerPart
{
public:
    virtual ~EditorFollowerPart() = default;
    virtual void RestoreStoredPosition(VeltoEngine::GameObject*) {}
};

// The native open-URL bridge beside the engine's URL opening. Answered by
// the screens' bridge above the editors; the default drops the address.
class EditorUrlBridge
{
public:
    virtual ~EditorUrlBridge() = default;
    virtual void OpenUrl(managed::String*) {}
};

// Colliders of scene objects: enabling an object's box collider (or its
// other collider), and a box collider's size. The default answers through
// the managed physics module; an object without the collider is left alone.
class EditorColliders
{
public:
    virtual ~EditorColliders() = default;
    // The box collider when the object has one, otherwise its other
    // collider; with `preferBox` false its capsule collider first.
    virtual void SetColliderEnabled(VeltoEngine::GameObject* gameObject, bool preferBox, bool enabled);
    virtual void SetBoxSize(VeltoEngine::GameObject* gameObject, VeltoEngine::Vector3 size);
};

// What the editors' start-up and editing tools read and set on cameras and
// renderers: a screen point projected to the world through a camera, the
// size of an object's renderer bounds, the alpha of its renderer's first
// material. The default answers through the managed camera and renderer; an
// object without a renderer raises the null-reference failure.
class EditorSceneGeometry
{
public:
    virtual ~EditorSceneGeometry() = default;
    virtual VeltoEngine::Vector3 ScreenToWorldPoint(VeltoEngine::Camera* camera, VeltoEngine::Vector3 point);
    // A world point on the screen through a camera (the thumbnail capture's
    // figure through the main camera); no camera raises the null-reference
    // failure.
    virtual VeltoEngine::Vector3 WorldToScreenPoint(VeltoEngine::Camera* camera, VeltoEngine::Vector3 point);
    virtual VeltoEngine::Vector3 RendererBoundsSize(VeltoEngine::GameObject* gameObject);
    // The world bounds of the object's renderer, whatever its kind.
    virtual VeltoEngine::Bounds RendererBounds(VeltoEngine::GameObject* gameObject);
    // The first material's own colour with the alpha.
    virtual void SetFirstMaterialAlpha(VeltoEngine::GameObject* gameObject, float alpha);
};

// The sprite an object's sprite renderer shows: the timeline knobs and the
// frame dial swap it while they are held. Waits for the managed sprite
// renderer; the default remembers what it was given per object (null before
// that), so a swap reads back what it wrote.
class EditorSpriteRenderer
{
public:
    virtual ~EditorSpriteRenderer() = default;
    virtual managed::Ref<VeltoEngine::Sprite> GetSprite(VeltoEngine::GameObject* gameObject);
    virtual void SetSprite(VeltoEngine::GameObject* gameObject, VeltoEngine::Sprite* sprite);
    // Forgets every sprite the default was given.
    virtual void Forget();
};

// The engine's screenshot request (VeltoEngine.ScreenCapture), by default;
// tests install a double that keeps the requested names.
class EditorScreenCapture
{
public:
    virtual ~EditorScreenCapture() = default;
    virtual void CaptureScreenshot(managed::String* fileName, int32_t superSize);
};

// The video recording of a camera the record coroutines start and stop.
struct EditorRecordingSettings
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t framerate = 0;
    int32_t bitrate = 0;
    int32_t keyframeInterval = 0;
};

// The default answers through the app's video recorder (Recording's
// VideoRecorder) with a recording-finished handler bound to the editor
// (its OnRecordingFinished) and no audio source; `editor` is a FrameEditorA
// or a FrameEditorB.
class EditorVideoRecorder
{
public:
    virtual ~EditorVideoRecorder() = default;
    virtual bool IsRecording();
    virtual void StartRecording(VeltoEngine::Camera* camera, EditorRecordingSettings settings, VeltoEngine::MonoBehaviour* editor);
    virtual void StopRecording();
};

template <class T> T& GetEditorService();
template <class T> void InstallEditorService(T* service);

template <class T> class ScopedEditorService
{
public:
    explicit ScopedEditorService(T& service) : m_Previous(&GetEditorService<T>()) { InstallEditorService<T>(&service); }
    ~ScopedEditorService() { InstallEditorService<T>(m_Previous); }
    ScopedEditorService(const ScopedEditorService&) = delete;
    ScopedEditorService& operator=(const ScopedEditorService&) = delete;

private:
    T* m_Previous;
};
} // namespace Frames
