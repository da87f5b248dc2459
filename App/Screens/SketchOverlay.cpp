/*
 * Turns pointer input into pen strokes over the frame editor and lets keys change the pen or
 * remove strokes. Start builds one stroke list per frame index. Update then adds to the strokes,
 * handles the keys and lastly copies the editor's current frame, which OnPostRender uses to pick
 * the list it draws. The pen, the two drawing flags and the lists are all state of the overlay
 * component. Frame editors reach that component through SketchOverlayAnswer, which looks it up on
 * a game object at each call and is installed by RegisterSketchOverlayClasses.
 */
#include "App/Screens/SketchOverlay.h"

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/Core/Screen.h"

namespace Screens
{
namespace
{
using managed::Ref;
using managed::String;
using VeltoEngine::Input;
using VeltoEngine::KeyCode;

// Keys: wipe, the five width keys by name (1, 2, 3, 5, 7), the default
// colour, remove the last stroke.
constexpr int32_t kDeleteKey = 127;
constexpr int32_t kBackspaceKey = 8;
constexpr int32_t kDefaultColourKey = 113;
constexpr int32_t kRemoveLastKey = 99;
// HandleKeys compares with a strict greater-than, so two touches do nothing and three wipe.
constexpr int32_t kWipeTouchCount = 2;
struct WidthKey
{
    const char* name;
    int32_t width;
};
// Key name and width differ at the end of the table: "4" selects width 5 and "5" selects width 7.
constexpr WidthKey kWidthKeys[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 5}, {"5", 7}};
struct ColourKey
{
    int32_t key;
    uint8_t r, g, b;
};
// Each row is a key code followed by red, green and blue bytes. HandleKeys divides them by 255, so
// 255, 153, 0 becomes 1.0, 0.6, 0.0.
constexpr ColourKey kColourKeys[] = {
    {119, 9, 112, 84}, {101, 255, 222, 0}, {114, 101, 153, 255}, {116, 255, 153, 0}, {121, 210, 67, 60}, {117, 0, 0, 0},
};

bool KeyDown(int32_t code)
{
    return Input::GetKeyDown(static_cast<KeyCode>(code));
}

// Clears each stroke but keeps the stroke objects in the list, so its count does not change. A
// caller that wants an empty list must also call Clear on the list itself.
void EmptyAll(StrokeList& list)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        list.GetItem(i)->Clear();
}

// The frame editors reach the overlay on its object through their services:
// "drawing" is drawShared, "drawing active" drawPerFrame.
class SketchOverlayAnswer final : public Frames::EditorSketchOverlay
{
public:
    bool IsPresent(VeltoEngine::GameObject* holder) override { return static_cast<bool>(Find(holder)); }
    // Without an overlay on the holder this reads as false, as do the two drawing getters below,
    // while the setters and ClearAllStrokes do nothing.
    bool IsEnabled(VeltoEngine::GameObject* holder) override
    {
        Ref<SketchOverlay> overlay = Find(holder);
        return overlay && overlay->get_enabled();
    }
    void SetEnabled(VeltoEngine::GameObject* holder, bool value) override
    {
        if (Ref<SketchOverlay> overlay = Find(holder))
            overlay->set_enabled(value);
    }
    bool GetDrawing(VeltoEngine::GameObject* holder) override
    {
        Ref<SketchOverlay> overlay = Find(holder);
        return overlay && overlay->drawShared;
    }
    void SetDrawing(VeltoEngine::GameObject* holder, bool value) override
    {
        if (Ref<SketchOverlay> overlay = Find(holder))
            overlay->drawShared = value;
    }
    bool GetDrawingActive(VeltoEngine::GameObject* holder) override
    {
        Ref<SketchOverlay> overlay = Find(holder);
        return overlay && overlay->drawPerFrame;
    }
    void SetDrawingActive(VeltoEngine::GameObject* holder, bool value) override
    {
        if (Ref<SketchOverlay> overlay = Find(holder))
            overlay->drawPerFrame = value;
    }
    void ClearAllStrokes(VeltoEngine::GameObject* holder) override
    {
        if (Ref<SketchOverlay> overlay = Find(holder))
            overlay->ClearAllStrokes();
    }

private:
    // The holder goes through the engine's own object test before the component lookup, so a null
    // holder yields an empty reference instead of a call through a null pointer.
    static Ref<SketchOverlay> Find(VeltoEngine::GameObject* holder)
    {
        return VeltoEngine::Object::op_Implicit(holder) ? holder->GetComponent<SketchOverlay>() : nullptr;
    }
};

SketchOverlayAnswer s_SketchAnswer;

// Raises when the array has not been built or the index lies outside it: with 1000 lists, 999 is
// the last valid frame. The slot itself is dereferenced unchecked, which relies on Start having
// filled each one.
StrokeList& FrameList(StrokeListArray* frames, int32_t frame)
{
    if (frames == nullptr)
        managed::RaiseNullReferenceException();
    if (frame < 0 || frame >= frames->GetLength())
        managed::RaiseIndexOutOfRangeException();
    return *frames->Data()[frame];
}
} // namespace

// This is the highest frame index, not the number of frames. It uses the same scene test as
// EditorCurrentFrame, so the limit and the index come from the same editor.
int32_t SketchEditorMaxFrame()
{
    return Frames::FrameEditorA::IsActiveSceneFirstEditors() ? Frames::FrameEditorA::kFrameLimit : Frames::FrameEditorB::get_MaxFrames();
}

void SketchOverlay::Describe(managed::ClassBuilder<SketchOverlay>& d)
{
    using namespace managed;
    // The quoted names and access flags are the managed view of the class. They are separate from
    // the C++ declarations, where these members are public.
    d.Name(kScreensNamespace, "SketchOverlay", kAppAssembly).Flags(kTypeSealed);
    d.Field("penColor", &SketchOverlay::penColor, kFieldPublic);
    d.Field("defaultPenColor", &SketchOverlay::defaultPenColor, kFieldPrivate);
    d.Field("penWidth", &SketchOverlay::penWidth, kFieldPublic);
    d.Field("lineMaterial", &SketchOverlay::lineMaterial, kFieldPrivate);
    d.Field("lastPoint", &SketchOverlay::lastPoint, kFieldPrivate);
    d.Field("currentPoint", &SketchOverlay::currentPoint, kFieldPrivate);
    d.Field("frameStrokes", &SketchOverlay::frameStrokes, kFieldPrivate);
    d.Field("sharedStrokes", &SketchOverlay::sharedStrokes, kFieldPrivate);
    d.Field("drawShared", &SketchOverlay::drawShared, kFieldPublic);
    d.Field("drawPerFrame", &SketchOverlay::drawPerFrame, kFieldPublic);
    d.Field("currentStroke", &SketchOverlay::currentStroke, kFieldPrivate);
    d.Field("currentFrame", &SketchOverlay::currentFrame, kFieldPublic);
    d.Field("editorHolder", &SketchOverlay::editorHolder, kFieldPrivate);
    d.Field("started", &SketchOverlay::started, kFieldPrivate);
    d.Method<&SketchOverlay::Start>("Start", kMethodPrivate);
    d.Method<&SketchOverlay::Update>("Update", kMethodPrivate);
    d.Method<&SketchOverlay::OnPostRender>("OnPostRender", kMethodPrivate);
    d.Method<&SketchOverlay::ClearAllStrokes>("ClearAllStrokes");
}
MANAGED_CLASS_DEFINE(SketchOverlay)

SketchOverlay::SketchOverlay() : sharedStrokes(managed::New<StrokeList>()) {}

// Raises instead of returning a substitute index when the editor object or its component is
// missing. The component type must match the active scene, hence the test before each lookup.
int32_t SketchOverlay::EditorCurrentFrame()
{
    if (!editorHolder)
        managed::RaiseNullReferenceException("The sketch overlay found no frame editor object.");
    if (Frames::FrameEditorA::IsActiveSceneFirstEditors())
    {
        Ref<Frames::FrameEditorA> editor = editorHolder->GetComponent<Frames::FrameEditorA>();
        if (!editor)
            managed::RaiseNullReferenceException("The sketch overlay found no first frame editor.");
        return editor->currentFrame;
    }
    Ref<Frames::FrameEditorB> editor = editorHolder->GetComponent<Frames::FrameEditorB>();
    if (!editor)
        managed::RaiseNullReferenceException("The sketch overlay found no second frame editor.");
    return editor->currentFrame;
}

void SketchOverlay::Start()
{
    editorHolder = VeltoEngine::GameObject::FindWithTag(String::Create(Frames::FramesTexts::kFrameEditorTag).Get());
    const int32_t n = SketchEditorMaxFrame();
    // Index n is a valid frame, so n + 1 slots are needed: a maximum of 999 gives 1000 lists. The
    // loop then gives each slot its own list, because FrameList does not test for an empty slot.
    frameStrokes = managed::NewArray<Ref<StrokeList>>(n + 1);
    for (int32_t i = 0; i <= n; ++i)
        frameStrokes->Data()[i] = managed::New<StrokeList>();
    currentFrame = EditorCurrentFrame();
    // Keeps the colour the component started with, so the default-colour key can return to it
    // after penColor has changed.
    defaultPenColor = penColor;
    // Set last, so if a lookup above raises, the flag stays false and ClearAllStrokes keeps
    // returning early.
    started = true;
}

void SketchOverlay::Update()
{
    const int32_t n = SketchEditorMaxFrame();
    // The list is chosen once from the frame stored by the previous step. Input and keys below
    // therefore act on the same frame, even if the editor has moved on since.
    StrokeList& frameList = FrameList(frameStrokes.Get(), currentFrame);
    // The frame maximum also serves as the stroke limit. With n = 999 a new stroke needs fewer
    // than 999 strokes in the shared list, or fewer than 1000 in the frame's list.
    const bool takeInput = drawShared ? sharedStrokes->GetCount() < n : frameList.GetCount() < n + 1;
    if (takeInput)
    {
        if (Input::GetMouseButtonDown(0))
        {
            const VeltoEngine::Vector3 pointer = Input::get_mousePosition();
            lastPoint = VeltoEngine::Vector2(pointer.x, pointer.y);
            // drawPerFrame wins when both flags are set. With neither set there is no target and
            // no stroke is created.
            StrokeList* target = drawPerFrame ? &frameList : drawShared ? sharedStrokes.Get() : nullptr;
            if (target != nullptr)
            {
                // Width and colour are handed over when the stroke begins. Later key presses
                // change only the pen fields, so they show from the next stroke on.
                currentStroke = GlPolyline::Create(penWidth, penColor.r, penColor.g, penColor.b, penColor.a, lastPoint.x, lastPoint.y);
                target->Add(currentStroke);
            }
        }
        else if (Input::GetMouseButton(0))
        {
            const VeltoEngine::Vector3 pointer = Input::get_mousePosition();
            currentPoint = VeltoEngine::Vector2(pointer.x, pointer.y);
            // A pointer held still adds no points, since only a position different from the last
            // stored one is appended.
            if (currentPoint != lastPoint && currentStroke)
            {
                currentStroke->AddPoint(currentPoint.x, currentPoint.y);
                lastPoint = currentPoint;
            }
        }
    }
    HandleKeys(frameList);
    // Read after all list work, so OnPostRender draws the frame the editor shows now and the next
    // Update edits that one.
    currentFrame = EditorCurrentFrame();
}

// Handles at most one action per call: each match returns, so the order of the tests is the
// priority, with wiping first and removal last.
void SketchOverlay::HandleKeys(StrokeList& frameList)
{
    if (KeyDown(kDeleteKey) || KeyDown(kBackspaceKey) || Input::get_touchCount() > kWipeTouchCount)
    {
        if (drawShared)
            EmptyAll(*sharedStrokes);
        if (drawPerFrame)
        {
            EmptyAll(frameList);
            frameList.Clear();
        }
        return;
    }
    for (const WidthKey& key : kWidthKeys)
        if (Input::GetKeyDownString(String::Create(key.name).Get()))
        {
            penWidth = key.width;
            return;
        }
    if (KeyDown(kDefaultColourKey))
    {
        penColor = defaultPenColor;
        return;
    }
    for (const ColourKey& key : kColourKeys)
        if (KeyDown(key.key))
        {
            penColor = VeltoEngine::Color(key.r / 255.0f, key.g / 255.0f, key.b / 255.0f, 1.0f);
            return;
        }
    if (KeyDown(kRemoveLastKey))
    {
        if (drawPerFrame)
        {
            // The count test keeps an empty list from being asked to remove index -1.
            if (frameList.GetCount() > 0)
                frameList.RemoveAt(frameList.GetCount() - 1);
        }
        else if (drawShared && sharedStrokes->GetCount() > 0)
            sharedStrokes->RemoveAt(sharedStrokes->GetCount() - 1);
    }
}

void SketchOverlay::OnPostRender()
{
    // Prepares lineMaterial on demand, so drawing does not depend on Start; with no material there
    // is nothing to draw with and the method leaves.
    GlLineUtil::EnsureLineMaterial(lineMaterial);
    if (!lineMaterial)
        return;
    // The material pass must be active before the strokes issue their GL drawing. The pixel matrix
    // and full-screen viewport then make the stored pointer positions usable as coordinates
    // without conversion.
    lineMaterial->SetPass(0);
    VeltoEngine::GL::LoadPixelMatrix();
    VeltoEngine::GL::Viewport(VeltoEngine::Rect(0.0f, 0.0f, static_cast<float>(VeltoEngine::Screen::get_width()),
                                                static_cast<float>(VeltoEngine::Screen::get_height())));
    if (drawShared)
        for (int32_t i = 0; i < sharedStrokes->GetCount(); ++i)
            sharedStrokes->GetItem(i)->Draw();
    if (drawPerFrame)
    {
        StrokeList& frameList = FrameList(frameStrokes.Get(), currentFrame);
        for (int32_t i = 0; i < frameList.GetCount(); ++i)
            frameList.GetItem(i)->Draw();
    }
}

void SketchOverlay::ClearAllStrokes()
{
    // frameStrokes is created in Start, so the loop below would have no array before that.
    if (!started)
        return;
    const int32_t n = SketchEditorMaxFrame();
    // The second bound matters because the maximum is asked for again here and could exceed the
    // one Start used to size the array.
    for (int32_t i = 0; i <= n && i < frameStrokes->GetLength(); ++i)
    {
        StrokeList& list = *frameStrokes->Data()[i];
        VeltoEngine::Debug::Log(managed::Strings::ToString(list.GetCount()).Get());
        // Strokes are emptied before the list lets go of them, because currentStroke can still
        // refer to one of them afterwards.
        EmptyAll(list);
        list.Clear();
    }
}

void RegisterSketchOverlayClasses(managed::Image& image)
{
    // The service receives a plain pointer, which stays valid because the answer object has static
    // storage.
    Frames::InstallEditorService<Frames::EditorSketchOverlay>(&s_SketchAnswer);
    RegisterGlLineClasses(image);
    image.Register<SketchOverlay>();
}
} // namespace Screens
