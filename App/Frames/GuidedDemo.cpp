// The frame editors' guided demonstration: a pointer glides over the scene,
// pretends to press the editor's controls, drags the figure to new places,
// steps to new frames between the moves and plays the animation it made;
// then the project is reset. Each editor has its own copy, written once over
// DemoOps<Editor>; it is started and stopped by its name only. Also the flag
// flash and the skip command. Main thread only.
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramePlaybackOps.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;
namespace Texts = FrameEditorBProjectTexts;

namespace
{
// Only declared here, so an editor without one of the two specializations below cannot be used
// with the demonstration. They give the shared code one set of names for members that the editors
// keep under different names or types.
template <class E> struct DemoOps;

template <> struct DemoOps<FrameEditorB>
{
    static Ref<Transform> PositionPart(FrameEditorB& e, int32_t index)
    {
        return managed::Cast<Transform>(playback::Entry(e.positionParts.Get(), index, "A position part is missing.")->get_transform().Get());
    }
    static GameObject* FigureRoot(FrameEditorB& e) { return playback::Require(e.figureRoot.Get(), "The figure's root part is missing."); }
    static bool Playing(FrameEditorB& e) { return e.playing; }
    static void StopPlayback(FrameEditorB& e) { GetFrameEditorBCommands().StopPlayback(e); }
    static Ref<managed::IEnumerator> PlayToggle(FrameEditorB& e) { return e.PlayToggleRoutine(); }
};

template <> struct DemoOps<FrameEditorA>
{
    static Ref<Transform> PositionPart(FrameEditorA& e, int32_t index)
    {
        // A missing array, a short array and an empty entry all end in the same error. The index
        // must not be negative; the callers in this file pass 2 and 3.
        if (!e.positionedParts || index >= e.positionedParts->GetLength() || !(*e.positionedParts)[index])
            managed::RaiseNullReferenceException("A positioned part is missing.");
        return (*e.positionedParts)[index];
    }
    static GameObject* FigureRoot(FrameEditorA& e) { return playback::Require(e.rootHandle.Get(), "The root handle is missing."); }
    static bool Playing(FrameEditorA& e) { return e.isPlaying; }
    static void StopPlayback(FrameEditorA& e) { e.StopPlayback(); }
    static Ref<managed::IEnumerator> PlayToggle(FrameEditorA& e) { return e.PlaybackRoutine(); }
};

Ref<Transform> DemoTransform(GameObject* gameObject, const char* what)
{
    return managed::Cast<Transform>(playback::Require(gameObject, what)->get_transform().Get());
}

template <class E> GameObject* Hint(E& e, int32_t index)
{
    return playback::Entry(e.coroutineObjects.Get(), index, "A hint object of the demonstration is missing.");
}

// The demonstration's container: the parent of hint object 3.
template <class E> GameObject* Container(E& e)
{
    const Ref<Transform> parent = DemoTransform(Hint(e, 3), "A hint object of the demonstration is missing.")->get_parent();
    if (!parent)
        managed::RaiseNullReferenceException("The demonstration's container is missing.");
    return parent->get_gameObject().Get();
}

Vector3 PointOf(GameObject* gameObject, const char* what)
{
    return DemoTransform(gameObject, what)->get_position();
}

template <class E> void PlacePointer(E& e, float x, float y)
{
    const Ref<Transform> pointer = DemoTransform(e.demoPointer.Get(), "The demonstration's pointer is missing.");
    // Only x and y change. The pointer keeps its own z, so a target at another depth does not pull
    // it in front of or behind the scene.
    pointer->set_position(Vector3(x, y, pointer->get_position().z));
}

// One frame of a glide from `from` to `to` at `speed`.
template <class E> void GlideStep(E& e, Vector3 from, Vector3 to, float speed)
{
    // The position is set before the timer advances, so a glide begun at timer 0 shows `from`
    // exactly on its first frame. At speed 0.9 the timer passes 1 after about 1.1 seconds. The
    // callers loop while it is at most 1, so the last position drawn can lie just short of `to`.
    const Ref<Transform> pointer = DemoTransform(e.demoPointer.Get(), "The demonstration's pointer is missing.");
    const float z = pointer->get_position().z;
    pointer->set_position(Vector3::Lerp(Vector3(from.x, from.y, z), Vector3(to.x, to.y, z), e.demoTimer));
    e.demoTimer += speed * VeltoEngine::Time::get_deltaTime();
}

Vector3 RestPoint(Vector2 rest)
{
    return Vector3(rest.x, rest.y, 0.0f);
}

// One frame of the figure's move toward (x, y), the pointer following.
template <class E> void MoveFigureStep(E& e, Vector3 start, float x, float y)
{
    // `start` must stay the same for the whole move, because this step changes the figure's own
    // position. The pointer is placed from the position read back afterwards, so it sits on the
    // figure in the same frame.
    const Ref<Transform> root = DemoTransform(DemoOps<E>::FigureRoot(e), "The figure's root part is missing.");
    const float z = root->get_position().z;
    root->set_position(Vector3::Lerp(Vector3(start.x, start.y, z), Vector3(x, y, z), e.demoTimer));
    const Vector3 now = root->get_position();
    PlacePointer(e, now.x, now.y);
    e.demoTimer += 0.9f * VeltoEngine::Time::get_deltaTime();
}

// Entry 2 of the position parts moved from where it is toward (x, y) at u.
template <class E> void NudgePart(E& e, float x, float y, float u)
{
    // Unlike the other steps, this one starts from the part's current position each frame, so the
    // moves add up: with u at 0.1, a frame covers a tenth of the distance still left. The part
    // slows as it nears the point.
    const Ref<Transform> part = DemoOps<E>::PositionPart(e, 2);
    const Vector3 current = part->get_position();
    part->set_position(Vector3::Lerp(current, Vector3(x, y, current.z), u));
}

Ref<VeltoEngine::Renderer> RendererOf(const Ref<GameObject>& highlighted)
{
    // A null object and an object without a renderer both leave `renderer` null and raise the same
    // error.
    Ref<VeltoEngine::Renderer> renderer = highlighted ? highlighted->GetComponent<VeltoEngine::Renderer>() : Ref<VeltoEngine::Renderer>();
    if (!renderer)
        managed::RaiseNullReferenceException("The demonstration's highlighted object has no renderer.");
    return renderer;
}

Ref<GameObject> FindHighlighted()
{
    // The result is not checked here; a null one is reported by RendererOf when the material is
    // first needed.
    return GameObject::Find(String::Create(Texts::kDemoHighlightName).Get());
}

Ref<VeltoEngine::WaitForSeconds> Wait(float seconds)
{
    return managed::New<VeltoEngine::WaitForSeconds>(seconds);
}

template <class E> void ShowHint(E& e, int32_t index, bool shown)
{
    Hint(e, index)->SetActive(shown);
}

// The routine holds the editor by reference across its yields, so the editor must outlive it. Each
// timed loop relies on e.demoTimer having been set to zero beforehand. The glide and figure steps
// advance the timer themselves; the idle and nudge loops do it in their own bodies.
template <class E> Ref<managed::IEnumerator> Demonstration(E& e)
{
    using D = DemoOps<E>;
    // 1.
    ++e.demoRunCount;
    // Counted and stored before anything is shown, so a run that is skipped later counts too.
    VeltoEngine::PlayerPrefs::SetInt(String::Create(Texts::kDemoRunCountKey).Get(), e.demoRunCount);
    // Part 3 stays hidden for the whole run. Both ways out, step 19 and SkipDemonstration, must
    // show it again, as they must also lower the blocker and clear demoRunning.
    D::PositionPart(e, 3)->get_gameObject()->SetActive(false);
    e.demoRunning = true;
    playback::Require(e.blocker.Get(), "The blocker is missing.")->SetActive(true);
    e.demoTimer = 0.0f;
    Ref<GameObject> highlighted = FindHighlighted();
    co_yield nullptr;
    // 2. Idle.
    while (e.demoTimer <= 1.0f)
    {
        e.demoTimer += VeltoEngine::Time::get_deltaTime();
        co_yield nullptr;
    }
    co_yield Wait(0.4f);
    co_yield nullptr;
    // 3, 4. The highlighted control pressed, the part nudged.
    RendererOf(highlighted)->set_material(e.highlightMaterial.Get());
    e.demoTimer = 0.0f;
    // The part has its own, slower weight. The loop lasts about 1.1 seconds at 0.9 per second, in
    // which u only reaches about 0.22. On the first pass u is 0 and the part does not move.
    float u = 0.0f;
    while (e.demoTimer <= 1.0f)
    {
        NudgePart(e, 1.5f, -2.8f, u);
        co_yield nullptr;
        // Read again after each yield, so the pointer stays on the target even if the target moves
        // meanwhile.
        const Vector3 target = PointOf(e.demoTarget.Get(), "The demonstration's target is missing.");
        PlacePointer(e, target.x, target.y);
        e.demoTimer += 0.9f * VeltoEngine::Time::get_deltaTime();
        u += 0.2f * VeltoEngine::Time::get_deltaTime();
    }
    co_yield Wait(0.4f);
    // 5. To the first rest point, the flag flashed.
    ShowHint(e, 0, false);
    e.demoTimer = 0.0f;
    while (e.demoTimer <= 1.0f)
    {
        GlideStep(e, PointOf(e.demoTarget.Get(), "The demonstration's target is missing."), RestPoint(e.pointerRestA), 1.0f);
        co_yield nullptr;
    }
    // Yielding the started coroutine holds this one until the flash is over, so flag 2 has been
    // turned back before the forward step.
    co_yield e.StartFlagFlash(2);
    // 6. A forward step.
    e.StepForward();
    ShowHint(e, 4, true);
    co_yield Wait(0.85f);
    // 7, 8. To the figure, which is dragged to its first place.
    ShowHint(e, 4, false);
    e.demoTimer = 0.0f;
    while (e.demoTimer <= 1.0f)
    {
        // The far end is read anew every frame, while the near end is the fixed rest point, so the
        // glide still ends at the figure if the figure shifts on the way.
        GlideStep(e, RestPoint(e.pointerRestA), PointOf(D::FigureRoot(e), "The figure's root part is missing."), 0.9f);
        co_yield nullptr;
    }
    ShowHint(e, 0, true);
    co_yield Wait(0.4f);
    e.demoTimer = 0.0f;
    co_yield nullptr;
    // Taken once, before the loop. Reading it inside the loop would feed each moved position back
    // in as the start, and the motion would no longer be even.
    Vector3 start = PointOf(D::FigureRoot(e), "The figure's root part is missing.");
    while (e.demoTimer <= 1.0f)
    {
        MoveFigureStep(e, start, 1.9f, -1.1f);
        co_yield nullptr;
    }
    co_yield Wait(0.4f);
    // 9, 10. Back to the rest point, the flag flashed, a forward step.
    ShowHint(e, 0, false);
    e.demoTimer = 0.0f;
    co_yield nullptr;
    while (e.demoTimer <= 1.0f)
    {
        GlideStep(e, PointOf(D::FigureRoot(e), "The figure's root part is missing."), RestPoint(e.pointerRestA), 1.0f);
        co_yield nullptr;
    }
    ShowHint(e, 4, true);
    co_yield e.StartFlagFlash(2);
    e.StepForward();
    co_yield Wait(0.85f);
    // 11, 12. To the figure again, dragged to its second place.
    ShowHint(e, 4, false);
    e.demoTimer = 0.0f;
    while (e.demoTimer <= 1.0f)
    {
        GlideStep(e, RestPoint(e.pointerRestA), PointOf(D::FigureRoot(e), "The figure's root part is missing."), 0.9f);
        co_yield nullptr;
    }
    ShowHint(e, 0, true);
    e.demoTimer = 0.0f;
    // The start and the timer are both set before the wait, and nothing in this routine moves the
    // figure or advances the timer until the loop begins.
    start = PointOf(D::FigureRoot(e), "The figure's root part is missing.");
    co_yield Wait(0.4f);
    while (e.demoTimer <= 1.0f)
    {
        MoveFigureStep(e, start, 4.7f, -4.3f);
        co_yield nullptr;
    }
    co_yield Wait(0.4f);
    // 13, 14. Back, the flag flashed, a forward step.
    ShowHint(e, 0, false);
    e.demoTimer = 0.0f;
    while (e.demoTimer <= 1.0f)
    {
        GlideStep(e, PointOf(D::FigureRoot(e), "The figure's root part is missing."), RestPoint(e.pointerRestA), 1.2f);
        co_yield nullptr;
    }
    ShowHint(e, 4, true);
    co_yield e.StartFlagFlash(2);
    e.StepForward();
    // The loop of step 15 has no reset of its own and starts from this zero, so nothing placed
    // between here and there may advance the timer.
    e.demoTimer = 0.0f;
    highlighted = FindHighlighted();
    co_yield Wait(0.85f);
    // 15, 16. To the target, the highlighted control pressed again.
    ShowHint(e, 4, false);
    while (e.demoTimer <= 1.0f)
    {
        GlideStep(e, RestPoint(e.pointerRestA), PointOf(e.demoTarget.Get(), "The demonstration's target is missing."), 1.0f);
        co_yield nullptr;
    }
    ShowHint(e, 0, true);
    co_yield Wait(0.4f);
    const Ref<VeltoEngine::Material> saved = RendererOf(highlighted)->get_material();
    RendererOf(highlighted)->set_material(e.highlightMaterial.Get());
    e.demoTimer = 0.0f;
    u = 0.0f;
    while (e.demoTimer <= 1.0f)
    {
        NudgePart(e, 5.0f, -1.7f, u);
        co_yield nullptr;
        const Vector3 target = PointOf(e.demoTarget.Get(), "The demonstration's target is missing.");
        // The pointer rests 0.22 units left of the target this time: a target at x = 3 puts it at
        // 2.78.
        PlacePointer(e, target.x - 0.22f, target.y);
        e.demoTimer += 0.9f * VeltoEngine::Time::get_deltaTime();
        // A little faster than in step 4: u ends near 0.28 instead of 0.22.
        u += 0.25f * VeltoEngine::Time::get_deltaTime();
    }
    RendererOf(highlighted)->set_material(saved.Get());
    co_yield Wait(0.4f);
    // 17. To the second rest point.
    ShowHint(e, 0, false);
    e.demoTimer = 0.0f;
    while (e.demoTimer <= 1.0f)
    {
        GlideStep(e, PointOf(e.demoTarget.Get(), "The demonstration's target is missing."), RestPoint(e.pointerRestB), 1.0f);
        co_yield nullptr;
    }
    ShowHint(e, 3, true);
    co_yield Wait(0.32f);
    // 18. The animation played (looping: each run lasts until playback is
    // stopped), twice.
    playback::Require(e.demoPointer.Get(), "The demonstration's pointer is missing.")->SetActive(false);
    // The second run is started only when the first has finished, and step 19 is reached only when
    // the second has finished too.
    co_yield e.StartCoroutine(D::PlayToggle(e).Get());
    co_yield e.StartCoroutine(D::PlayToggle(e).Get());
    co_yield nullptr;
    co_yield nullptr;
    // 19. The end: the project reset, the container gone.
    ShowHint(e, 3, false);
    e.blocker->SetActive(false);
    e.ResetProject(true);
    D::PositionPart(e, 3)->get_gameObject()->SetActive(true);
    e.demoRunning = false;
    // Destroyed last, because the container is found through hint object 3, its child. A ShowHint
    // call placed after this would reach for an object that is gone.
    VeltoEngine::Object::DestroyWithoutDelay(Container(e));
}

template <class E> Ref<managed::IEnumerator> FlagFlash(E& e, int32_t index)
{
    // Checked once, before the first change; the same index is used again after the wait.
    if (!e.oneShotFlags || index < 0 || index >= e.oneShotFlags->GetLength())
        managed::RaiseIndexOutOfRangeException();
    (*e.oneShotFlags)[index] = !(*e.oneShotFlags)[index];
    // The flag stays inverted for a tenth of a second and is then inverted back: false becomes
    // true, then false again. It is toggled rather than set, so a flag that was true flashes to
    // false.
    co_yield Wait(0.1f);
    (*e.oneShotFlags)[index] = !(*e.oneShotFlags)[index];
}

// Ends the demonstration from whatever step it has reached, so it depends on nothing the routine
// may not have done yet.
template <class E> void SkipDemonstration(E& e)
{
    using D = DemoOps<E>;
    // The skip can come during step 18, while the animation plays, so playback is stopped before
    // the project is reset beneath it.
    if (D::Playing(e))
        D::StopPlayback(e);
    // The routine stops where it stands and its step 19 never runs, so the lines below have to
    // repeat that cleanup. A stop by name finds only a coroutine that was started by name.
    e.StopCoroutine(String::Create(Texts::kGuidedDemoRoutine).Get());
    // Looked up once and kept, as the same object is hidden now and destroyed at the end.
    GameObject* container = Container(e);
    container->SetActive(false);
    playback::Require(e.demoPointer.Get(), "The demonstration's pointer is missing.")->SetActive(false);
    playback::Require(e.blocker.Get(), "The blocker is missing.")->SetActive(false);
    e.ResetProject(true);
    D::PositionPart(e, 3)->get_gameObject()->SetActive(true);
    e.demoRunning = false;
    VeltoEngine::Object::DestroyWithoutDelay(container);
}
} // namespace

Ref<managed::IEnumerator> FrameEditorB::GuidedDemo()
{
    return Demonstration(*this);
}

Ref<managed::IEnumerator> FrameEditorB::FlagFlashRoutine(int32_t index)
{
    return FlagFlash(*this, index);
}

// The coroutine is returned, not just started, so that the demonstration can yield it and wait for
// the flash to end.
Ref<VeltoEngine::Coroutine> FrameEditorB::StartFlagFlash(int32_t index)
{
    return StartCoroutine(FlagFlashRoutine(index).Get());
}

void FrameEditorB::SkipGuidedDemo()
{
    SkipDemonstration(*this);
}

Ref<managed::IEnumerator> FrameEditorA::GuidedDemo()
{
    return Demonstration(*this);
}

Ref<managed::IEnumerator> FrameEditorA::FlagFlashRoutine(int32_t index)
{
    return FlagFlash(*this, index);
}

Ref<VeltoEngine::Coroutine> FrameEditorA::StartFlagFlash(int32_t index)
{
    return StartCoroutine(FlagFlashRoutine(index).Get());
}

void FrameEditorA::SkipGuidedDemo()
{
    SkipDemonstration(*this);
}
} // namespace Frames
