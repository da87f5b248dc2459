/*
 * Runs the opening screens up to the load of the main menu's scene, and hands snapshots read from
 * a project text to a frame editor. SplashSequence keeps one fade clock in its fields: Start sets
 * it, FadeAlpha advances it from the current time, and FadeScreens ends each of its loops on it.
 * SampleFramesLoader and SampleFramesApplier both read their text through SampleFramesOfProject in
 * Start, so Start has to run before Load or Apply can use those frames. Object references are
 * checked with SplashRequired, which turns a missing one into the managed null-reference error.
 */
#include "App/Screens/SplashSequence.h"

#include <string>
#include <type_traits>

#include "App/Frames/FrameEditorBProjectText.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/PrefsStore.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/SceneScriptsTexts.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/UI/Graphic.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::GameObject;
namespace Texts = SceneScriptsTexts;

namespace
{
// Seconds for each of the two waits in ShowScreens, so the next scene is asked for about 3 s after
// the coroutine starts.
constexpr float kSplashStep = 1.5f;
constexpr float kSplashFadePause = 0.1f;

Ref<managed::String> SplashText(const char* text)
{
    return managed::String::Create(text);
}

// Engine objects are tested with Posing::IsPresent, other managed references for null alone; if
// constexpr settles which while compiling. A failed test raises instead of returning, so callers
// can use the returned pointer directly.
template <class T> T* SplashRequired(const Ref<T>& reference)
{
    if constexpr (std::is_base_of_v<VeltoEngine::Object, T>)
    {
        if (!Posing::IsPresent(reference.Get()))
            managed::RaiseNullReferenceException();
    }
    else if (!reference)
        managed::RaiseNullReferenceException();
    return reference.Get();
}

// Replaces the graphic's whole colour, so a tint turns white along with the new alpha. A screen
// without a Graphic raises the null error.
void SplashSetAlpha(const Ref<GameObject>& screen, float alpha)
{
    Ref<VeltoEngine::UI::Graphic> graphic = SplashRequired(screen)->GetComponent<VeltoEngine::UI::Graphic>();
    SplashRequired(graphic)->set_color(VeltoEngine::Color(1.0f, 1.0f, 1.0f, alpha));
}

void SplashLoadNext()
{
    VeltoEngine::Application::LoadLevelByName(SplashText(ContentNames::kMainMenuSceneName).Get());
}

// Checks both the object and its component, so callers need no test of their own.
Ref<Frames::FrameEditorB> SplashEditor(const Ref<GameObject>& editorObject)
{
    Ref<Frames::FrameEditorB> editor = SplashRequired(editorObject)->GetComponent<Frames::FrameEditorB>();
    SplashRequired(editor);
    return editor;
}

void SplashLogCount(const char* text, int32_t count)
{
    // The joined std::string is a temporary that lives to the end of this statement, long enough
    // for SplashText to read its c_str().
    VeltoEngine::Debug::Log(SplashText((std::string(text) + std::to_string(count)).c_str()).Get());
}

// The second entry of frame 1's first position array; an index error when
// there is no such entry.
void SplashLogSecondPoint(Frames::FrameSnapshot* second)
{
    // The raw pointer is wrapped in a Ref so that it can pass through SplashRequired; a null
    // snapshot then raises the same error as a null array below.
    Ref<managed::Array<VeltoEngine::Vector3>> positions = SplashRequired(Ref<Frames::FrameSnapshot>(second))->partPositions;
    if (!positions)
        managed::RaiseNullReferenceException();
    const VeltoEngine::Vector3 point = (*positions)[1];
    VeltoEngine::Debug::Log(managed::Strings::Format(SplashText("({0}, {1}, {2})").Get(), point.x, point.y, point.z).Get());
}
} // namespace

// ---- SplashSequence ----

void SplashSequence::Describe(managed::ClassBuilder<SplashSequence>& d)
{
    using namespace managed;
    // The strings are registered apart from the C++ identifiers, so a rename in C++ does not
    // change them. RestartFadeClock and FadeAlpha are not registered and stay plain C++ helpers.
    d.Name(kScreensNamespace, "SplashSequence", kAppAssembly).Flags(kTypeSealed);
    d.Field("screenA", &SplashSequence::screenA, kFieldPublic);
    d.Field("screenC", &SplashSequence::screenC, kFieldPublic);
    d.Field("screenB", &SplashSequence::screenB, kFieldPublic);
    d.Field("fadeDuration", &SplashSequence::fadeDuration, kFieldPrivate);
    d.Field("fadeStartTime", &SplashSequence::fadeStartTime, kFieldPrivate);
    d.Field("fadeProgress", &SplashSequence::fadeProgress, kFieldPrivate);
    d.Method<&SplashSequence::Start>("Start", kMethodPrivate);
    d.Method<&SplashSequence::ShowScreens>("ShowScreens", kMethodPrivate);
    d.Method<&SplashSequence::FadeScreens>("FadeScreens", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SplashSequence)

void SplashSequence::Start()
{
    // B and C are hidden here, while A keeps the state it had in the scene.
    SplashRequired(screenB)->SetActive(false);
    SplashRequired(screenC)->SetActive(false);
    // FadeAlpha divides by this and the field's default is 0, so it has to be set before a fade
    // runs.
    fadeDuration = 2.0f;
    fadeProgress = 0.0f;
    fadeStartTime = VeltoEngine::Time::get_time();
    // true converts to the integer 1, which is the value handed to the store.
    Frames::PrefsStore::TrySetInt(SplashText(ContentNames::kMenuVisitedKey).Get(), true);
    StartCoroutine(ShowScreens().Get());
}

// The code after a co_yield runs when the coroutine is resumed. A goes off and B and C come on
// between two yields, so no frame shows only part of the change.
Ref<managed::IEnumerator> SplashSequence::ShowScreens()
{
    co_yield managed::New<VeltoEngine::WaitForSeconds>(kSplashStep);
    SplashRequired(screenA)->SetActive(false);
    SplashRequired(screenB)->SetActive(true);
    SplashRequired(screenC)->SetActive(true);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(kSplashStep);
    SplashLoadNext();
}

// Zeroing the progress matters as much as the new time: the fade before it left 1 or more there,
// and the next loop in FadeScreens would end before its first pass.
void SplashSequence::RestartFadeClock()
{
    fadeProgress = 0.0f;
    fadeStartTime = VeltoEngine::Time::get_time();
}

float SplashSequence::FadeAlpha(float from, float to)
{
    // Stored unclamped for the calling loop to test: with a 2 s fade, 1 s gives 0.5 and 2.1 s
    // gives 1.05, which ends the loop.
    fadeProgress = (VeltoEngine::Time::get_time() - fadeStartTime) / fadeDuration;
    return VeltoEngine::Mathf::SmoothStep(from, to, fadeProgress);
}

// Four fades in turn: A in, A out while B comes in, C in, C out. With the 2 s set in Start and two
// pauses of 0.1 s, the whole takes about 8.2 s before the next scene is asked for.
Ref<managed::IEnumerator> SplashSequence::FadeScreens()
{
    // Only the time is renewed here; the progress has to be 0 already, as Start leaves it, or the
    // first loop is skipped.
    fadeStartTime = VeltoEngine::Time::get_time();
    while (fadeProgress < 1.0f)
    {
        SplashSetAlpha(screenA, FadeAlpha(0.0f, 1.0f));
        co_yield nullptr;
    }
    // The loop samples the fade at whatever times the frames fall on, so the end value is written
    // outright.
    SplashSetAlpha(screenA, 1.0f);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(kSplashFadePause);
    RestartFadeClock();
    while (fadeProgress < 1.0f)
    {
        SplashSetAlpha(screenA, FadeAlpha(1.0f, 0.0f));
        // Reads the progress FadeAlpha stored on the line before, so both screens use the same
        // instant. With the two lines swapped, B would run one frame behind A.
        SplashSetAlpha(screenB, VeltoEngine::Mathf::SmoothStep(0.0f, 1.0f, fadeProgress));
        co_yield nullptr;
    }
    SplashSetAlpha(screenA, 0.0f);
    SplashSetAlpha(screenB, 1.0f);
    RestartFadeClock();
    while (fadeProgress < 1.0f)
    {
        SplashSetAlpha(screenC, FadeAlpha(0.0f, 1.0f));
        co_yield nullptr;
    }
    SplashSetAlpha(screenB, 1.0f);
    SplashSetAlpha(screenC, 1.0f);
    co_yield managed::New<VeltoEngine::WaitForSeconds>(kSplashFadePause);
    RestartFadeClock();
    while (fadeProgress < 1.0f)
    {
        SplashSetAlpha(screenC, FadeAlpha(1.0f, 0.0f));
        co_yield nullptr;
    }
    SplashSetAlpha(screenC, 0.0f);
    SplashLoadNext();
}

// ---- SampleFramesLoader ----

Ref<Frames::SnapshotList> SampleFramesOfProject(VeltoEngine::TextAsset* project)
{
    SplashRequired(Ref<VeltoEngine::TextAsset>(project));
    Ref<Frames::FrameSnapshot> start = managed::New<Frames::FrameSnapshot>();
    const Frames::ProjectTextB read = Frames::ReadProjectTextB(managed::String::ToUTF8(project->get_text().Get()).c_str(), start.Get(),
                                                               managed::String::Create("").Get());
    if (!read.error.empty() || !read.frames)
    {
        VeltoEngine::Debug::LogError(SplashText((std::string(Texts::kSampleProjectRefused) + read.error + Texts::kSampleProjectLine +
                                                 std::to_string(read.errorLine))
                                                    .c_str())
                                         .Get());
        // An empty list rather than null, so callers can loop over the result without a test.
        return managed::New<Frames::SnapshotList>();
    }
    // The count is known only after the read. Load and Apply take it back from entry 0: a project
    // of 3 frames gives 4 entries and a count of 3.
    start->frameCount = read.frameCount;
    return read.frames;
}

SampleFramesLoader::SampleFramesLoader() : frames(managed::New<Frames::SnapshotList>()) {}

void SampleFramesLoader::Describe(managed::ClassBuilder<SampleFramesLoader>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SampleFramesLoader", kAppAssembly).Flags(kTypeSealed);
    d.Field("frames", &SampleFramesLoader::frames, kFieldPublic);
    d.Field("editorObject", &SampleFramesLoader::editorObject, kFieldPrivate);
    d.Field("project", &SampleFramesLoader::project, kFieldPublic);
    d.Method<&SampleFramesLoader::Start>("Start", kMethodPrivate);
    d.Method<&SampleFramesLoader::Load>("Load");
}
MANAGED_CLASS_DEFINE(SampleFramesLoader)

void SampleFramesLoader::Start()
{
    editorObject = GameObject::FindWithTag(SplashText(ContentNames::kFrameEditorTag).Get());
    // A missing editor object raises here, before the project is read.
    SplashRequired(editorObject);
    if (project)
        frames = SampleFramesOfProject(project.Get());
}

void SampleFramesLoader::Load()
{
    Ref<Frames::FrameEditorB> editor = SplashEditor(editorObject);
    // Called while the editor still has its old list, count and current frame; the lines below
    // replace all three.
    editor->RestoreFollowerPart();
    if (!frames)
        managed::RaiseNullReferenceException();
    const int32_t count = SplashRequired(frames->GetItem(0))->frameCount;
    SplashLogCount(Texts::kSampleFramesCount, count);
    editor->frameCount = count;
    // With a list of its own, the editor can add or remove entries without changing frames, but an
    // edit to a snapshot shows in both.
    Ref<Frames::SnapshotList> copy = managed::New<Frames::SnapshotList>();
    for (int32_t i = 0; i < frames->GetCount(); ++i)
        copy->Add(frames->GetItem(i));
    editor->frames = copy;
    // OpenRequestedFrame takes no argument, so the frame wanted is set first, after the list it
    // belongs to.
    editor->currentFrame = 1;
    editor->OpenRequestedFrame();
    editor->RefreshTimelines();
    // Needs a second entry with at least two positions. It comes last, so an error here is raised
    // after the editor has been given its frames.
    SplashLogSecondPoint(frames->GetItem(1).Get());
}

// ---- SampleFramesApplier ----

SampleFramesApplier::SampleFramesApplier() : frames(managed::NewArray<Ref<Frames::FrameSnapshot>>(100)) {}

void SampleFramesApplier::Describe(managed::ClassBuilder<SampleFramesApplier>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "SampleFramesApplier", kAppAssembly).Flags(kTypeSealed);
    d.Field("frames", &SampleFramesApplier::frames, kFieldPublic);
    d.Field("editorObject", &SampleFramesApplier::editorObject, kFieldPublic);
    d.Field("project", &SampleFramesApplier::project, kFieldPublic);
    d.Method<&SampleFramesApplier::Start>("Start", kMethodPrivate);
    d.Method<&SampleFramesApplier::Apply>("Apply");
}
MANAGED_CLASS_DEFINE(SampleFramesApplier)

// The project's snapshots in the array's first entries (as many as it
// holds), the rest left as they are.
void SampleFramesApplier::Start()
{
    if (!project)
        return;
    if (!frames)
        managed::RaiseNullReferenceException();
    Ref<Frames::SnapshotList> read = SampleFramesOfProject(project.Get());
    // Stops at the shorter of the two. With 100 slots, a project of 120 frames gives 121 entries,
    // and those from index 100 on are left out; a refused text gives none, and the array keeps
    // what it had.
    for (int32_t i = 0; i < read->GetCount() && i < frames->GetLength(); ++i)
        (*frames)[i] = read->GetItem(i);
}

void SampleFramesApplier::Apply()
{
    // This class does not look the editor up by tag, so editorObject has to be set from outside
    // before Apply.
    Ref<Frames::FrameEditorB> editor = SplashEditor(editorObject);
    if (!frames)
        managed::RaiseNullReferenceException();
    // Taken from entry 0's field because the array's length says nothing about how many frames
    // were read.
    const int32_t count = SplashRequired((*frames)[0])->frameCount;
    SplashLogCount(Texts::kSampleFramesApplied, count);
    editor->frameCount = count;
    editor->currentFrame = 1;
    editor->ApplyFrame(1);
    SplashLogSecondPoint((*frames)[1].Get());
}
} // namespace Screens
