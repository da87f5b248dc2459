// Achievements: descriptions with their images, the player's achievements,
// progress reports through a cache so that only improvements are sent, the
// reset, the banner flag and the achievements screen. The cache and the
// counters are used from GameKit's completion threads without a lock, as
// the platform glue has them; GameKit runs its handlers one at a time.

#include <map>

#include "Host/ManagedRuntime/Ref.h"
#include "Modules/GameCenter/GameCenterInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace gamecenter
{
namespace
{
using AchievementCache = std::map<std::string, ios::Ref<ios::GKAchievement>>;

// Absent until the first load or report; replaced whole by every load.
std::optional<AchievementCache> s_Cache;
// Copied onto an achievement when its progress is reported, so a change affects later reports and
// not those already sent.
bool s_ShowBanner = false;
// Counts the description images whose loading has ended, with or without a picture. The last one
// sets it back to 0.
std::atomic<int32_t> s_DescriptionImages{0};

// The achievements screen while it is shown.
class AchievementWrapper : public ios::GKGameCenterControllerDelegate
{
public:
    // Gives focus away after presenting; GameCenterViewControllerDidFinish is the matching step
    // that takes it back. The wrapper is the view's delegate and must outlive the time the screen
    // is shown, which is why s_AchievementsScreen owns it.
    void ShowAchievementsUI()
    {
        m_AchievementsView = ios::MakeRef<ios::GKGameCenterViewController>();
        m_AchievementsView->SetGameCenterDelegate(this);
        m_AchievementsView->viewState = 1;
        PresentOnRoot(m_AchievementsView);
        SetFocus(false);
    }
    void GameCenterViewControllerDidFinish(ios::GKGameCenterViewController* controller) override;

private:
    ios::Ref<ios::GKGameCenterViewController> m_AchievementsView;
};
// Filled by ShowAchievementsUI and emptied when the screen finishes, so it is null while no screen
// is up.
std::unique_ptr<AchievementWrapper> s_AchievementsScreen;

void AchievementWrapper::GameCenterViewControllerDidFinish(ios::GKGameCenterViewController* controller)
{
    (void)controller;
    // This object is owned by the static pointer, so clearing that directly would destroy it in
    // the middle of its own method. Moving the owner into a local empties the static at once and
    // puts off the destruction until the two calls below are done.
    std::unique_ptr<AchievementWrapper> dropped = std::move(s_AchievementsScreen);
    DismissOnRoot();
    SetFocus(true);
}

ScriptingClass RecordClass(const char* name)
{
    return FindScriptingClass(kPlatformAssembly, kPlatformNamespace, name);
}

// Does not run the managed method itself: the call waits for a frame on the main thread, which
// lets completion handlers use it from their own threads.
void QueueCallbackOnly(const char* methodName, const Callback& callback)
{
    QueuedArguments arguments;
    arguments.callback = callback;
    QueueGameCenterCall(methodName, std::move(arguments));
}

// The queue carries the flag as a number, 1 for true and 0 for false.
void QueueFlag(const char* methodName, const Callback& callback, bool flag)
{
    QueuedArguments arguments;
    arguments.callback = callback;
    arguments.number = flag ? 1 : 0;
    QueueGameCenterCall(methodName, std::move(arguments));
}

using ResultBlock = std::function<void(bool reported)>;

// The result is true exactly when GameKit hands back no error, and it arrives in the completion
// handler.
void ReportSingleAchievement(const ios::Ref<ios::GKAchievement>& achievement, ResultBlock result)
{
    ios::GKAchievement::ReportAchievements({achievement}, [result](const ios::GKError* error) { result(error == nullptr); });
}

// Needs s_Cache to be filled, since it is dereferenced unchecked. ReportProgress ensures this by
// testing it first or by building it from a load.
void ReportProgressWithCache(double progress, const std::string& identifier, ResultBlock result)
{
    AchievementCache& cache = *s_Cache;
    auto cached = cache.find(identifier);
    if (cached != cache.end())
    {
        ios::GKAchievement& achievement = *cached->second;
        // Only a real improvement is sent. With 40 cached, reports of 40 and 30 are refused and 60
        // goes on; with 100 cached, even 120 is refused. The negated comparison also refuses NaN,
        // which a plain "less or equal" test would let through.
        if (achievement.PercentComplete() >= 100.0 || !(progress > achievement.PercentComplete()))
        {
            result(false);
            return;
        }
        achievement.SetShowsCompletionBanner(s_ShowBanner);
        // Changes the cached object itself, so the next report for this identifier is compared
        // with the new value.
        achievement.SetPercentComplete(progress);
        ReportSingleAchievement(cached->second, std::move(result));
        return;
    }
    // An identifier the cache lacks has nothing to compare with, so its first report is sent
    // whatever the value, even 0. A second report of 0 then finds the entry and is refused.
    ios::Ref<ios::GKAchievement> made = ios::MakeRef<ios::GKAchievement>(identifier);
    made->SetPercentComplete(progress);
    made->SetShowsCompletionBanner(s_ShowBanner);
    cache[identifier] = made;
    ReportSingleAchievement(made, std::move(result));
}

} // namespace

void LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    // The handlers below run after this call may have returned, so they capture this holder by
    // value instead of the raw callback pointer.
    Callback held = HoldCallback(callback);
    ios::GKAchievementDescription::LoadAchievementDescriptions(
        [held](const std::vector<ios::Ref<ios::GKAchievementDescription>>& descriptions, const ios::GKError* error)
        {
            // The handler runs on a GameKit completion thread and makes managed strings and calls,
            // which need the thread attached to the domain.
            ScriptingThreadAttachScope attach(GetScriptingDomain());
            if (error != nullptr)
            {
                PrintConsole("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str());
                // Both calls are queued, clearing first. As the queue runs its oldest call and one
                // a frame, the descriptions are cleared a frame or more before the callback is
                // triggered.
                QueuedArguments cleared;
                cleared.number = 0;
                QueueGameCenterCall("ClearAchievementDescriptions", std::move(cleared));
                QueueCallbackOnly("TriggerAchievementDescriptionCallback", held);
                return;
            }
            const int32_t count = static_cast<int32_t>(descriptions.size());
            {
                // Called directly, not queued, because it has to precede the direct calls of the
                // loop that fill indexes 0 to count - 1.
                ScriptingMethodCall arguments;
                arguments.AddInt(count);
                InvokeGameCenterMethod("ClearAchievementDescriptions", arguments);
            }
            for (int32_t i = 0; i < count; ++i)
            {
                const ios::GKAchievementDescription& description = *descriptions[static_cast<size_t>(i)];
                GcAchievementDescriptionData record;
                record.identifier = ManagedText(description.identifier);
                record.title = ManagedText(description.title);
                record.achievedDescription = ManagedText(description.achievedDescription);
                record.unachievedDescription = ManagedText(description.unachievedDescription);
                record.hidden = description.hidden ? 1 : 0;
                record.points = description.maximumPoints;
                ScriptingMethodCall arguments;
                // Passes the address of a local, so the record must stay in scope until the
                // invocation below returns.
                arguments.AddStructByAddress(&record);
                arguments.AddInt(i);
                InvokeGameCenterMethod("SetAchievementDescription", arguments);
                // The index and count are captured by value because the image may arrive after the
                // loop has moved on. The handler attaches its own thread, as the outer scope may
                // be gone by then.
                description.LoadImage(
                    [held, i, count](const ios::Ref<ios::Image>& image, const ios::GKError* imageError)
                    {
                        ScriptingThreadAttachScope imageAttach(GetScriptingDomain());
                        // Counted before the error test, so a failed image counts too; otherwise
                        // one failure would keep the callback from being triggered. With three
                        // descriptions the handlers see 1, 2 and 3, and the third one triggers it.
                        const int32_t loaded = s_DescriptionImages.fetch_add(1) + 1;
                        if (imageError == nullptr && image)
                        {
                            ScriptingObjectRef wrapper = WrapperOf(TextureFromUIImage(*image));
                            ScriptingMethodCall imageArguments;
                            imageArguments.AddObject(wrapper.Get());
                            imageArguments.AddInt(i);
                            InvokeGameCenterMethod("SetAchievementDescriptionImage", imageArguments);
                        }
                        if (loaded == count)
                        {
                            // Back to 0 before the callback is queued, so a load started from that
                            // callback counts from the beginning.
                            s_DescriptionImages.store(0);
                            QueueCallbackOnly("TriggerAchievementDescriptionCallback", held);
                        }
                    });
            }
            // With no descriptions no image handler runs, so the callback has to be triggered
            // here.
            if (count == 0)
                QueueCallbackOnly("TriggerAchievementDescriptionCallback", held);
        });
}

void LoadAchievements(ScriptingObjectPtr callback)
{
    Callback held = HoldCallback(callback);
    ios::GKAchievement::LoadAchievements(
        [held](const std::vector<ios::Ref<ios::GKAchievement>>& achievements, const ios::GKError* error)
        {
            ScriptingThreadAttachScope attach(GetScriptingDomain());
            ScriptingClass recordClass = RecordClass("GcAchievementData");
            ScriptingArrayRef result;
            if (error != nullptr)
            {
                PrintConsole("Failed to load achievements %s\n", error->localizedDescription.c_str());
                // An error gives managed code an empty array, not null, and leaves the cache as it
                // was.
                if (recordClass != nullptr)
                    result = NewScriptingArray(recordClass, sizeof(GcAchievementData), 0);
            }
            else
            {
                const int32_t count = static_cast<int32_t>(achievements.size());
                if (recordClass != nullptr)
                    result = NewScriptingArray(recordClass, sizeof(GcAchievementData), count);
                AchievementCache fresh;
                // The array is null when the record class is missing; the second condition then
                // skips the loop, and the callback receives null.
                for (int32_t i = 0; i < count && result; ++i)
                {
                    const ios::Ref<ios::GKAchievement>& achievement = achievements[static_cast<size_t>(i)];
                    PrintConsole("Nr %d: %s - %d - %.0f\n", i, achievement->Identifier().c_str(), achievement->IsCompleted() ? 1 : 0,
                                 achievement->LastReportedDate());
                    // The cache shares the achievement object with GameKit's result, so later
                    // reports compare against the progress loaded here.
                    fresh[achievement->Identifier()] = achievement;
                    auto* element =
                        static_cast<GcAchievementData*>(ScriptingArrayElementAddress(result.Get(), i, sizeof(GcAchievementData)));
                    element->identifier = ManagedText(achievement->Identifier());
                    element->percentCompleted = achievement->PercentComplete();
                    element->completed = achievement->IsCompleted() ? 1 : 0;
                    element->hidden = achievement->IsHidden() ? 1 : 0;
                    // The cast drops the fraction: 1000.7 is stored as 1000.
                    element->lastReportedDate = static_cast<int32_t>(achievement->LastReportedDate());
                }
                s_Cache = std::move(fresh);
            }
            ScriptingMethodCall arguments;
            // Unlike the progress answer this one is not queued: the managed wrapper runs right
            // here on the completion thread.
            arguments.AddObject(held->Get());
            arguments.AddArray(result.Get());
            InvokeGameCenterMethod("AchievementCallbackWrapper", arguments);
        });
}

void ReportProgress(const char* identifier, double progress, ScriptingObjectPtr callback)
{
    Callback held = HoldCallback(callback);
    // Every outcome goes through the queue, so the managed callback does not run inside
    // ReportProgress, even when the cache refuses the report at once.
    ResultBlock result = [held](bool reported) { QueueFlag("ProgressCallbackWrapper", held, reported); };
    // Copied because the caller's text is valid only during this call, while the load below
    // finishes later. Null becomes the empty identifier.
    const std::string id = identifier != nullptr ? identifier : "";
    if (s_Cache)
    {
        ReportProgressWithCache(progress, id, std::move(result));
        return;
    }
    ios::GKAchievement::LoadAchievements(
        [progress, id, result](const std::vector<ios::Ref<ios::GKAchievement>>& achievements, const ios::GKError* error)
        {
            // The cache stays absent after a failed load, so the next report tries to load again.
            if (error != nullptr)
            {
                result(false);
                return;
            }
            // Another load or report may have filled the cache while this one waited, and its
            // progress may be newer than this result. If 30 and 50 are reported for one new
            // achievement before a cache exists, both start a load: the first to finish builds the
            // cache and sends 30, and the second keeps that cache and compares 50 with 30.
            if (!s_Cache)
            {
                AchievementCache built;
                for (const ios::Ref<ios::GKAchievement>& achievement : achievements)
                    built[achievement->Identifier()] = achievement;
                s_Cache = std::move(built);
            }
            ReportProgressWithCache(progress, id, result);
        });
}

void ResetAllAchievements()
{
    ios::GKAchievement::ResetAchievements(
        [](const ios::GKError* error)
        {
            // Only queues a number and makes no managed call, so the thread is not attached here
            // as it is in the load handlers.
            QueuedArguments arguments;
            arguments.number = error == nullptr ? 1 : 0;
            QueueGameCenterCall("TriggerResetAchievementCallback", std::move(arguments));
        });
}

void ShowAchievementsUI()
{
    // A wrapper still present from a screen that has not finished is used again; otherwise a new
    // one is made.
    if (!s_AchievementsScreen)
        s_AchievementsScreen = std::make_unique<AchievementWrapper>();
    s_AchievementsScreen->ShowAchievementsUI();
}

void SetShowDefaultAchievementBanner(bool show)
{
    s_ShowBanner = show;
}

void ResetAchievementState()
{
    s_Cache.reset();
    s_ShowBanner = false;
    s_DescriptionImages.store(0);
    // Drops the wrapper without dismissing a view or giving the focus back, which only the finish
    // handler does.
    s_AchievementsScreen.reset();
}
} // namespace gamecenter
