/*
 * Answers Game Center calls from scripted records instead of a live service. Parse turns text into
 * GameKitData, Enable builds live players and achievements from it, and the GK classes then work
 * on one shared, mutex-guarded StandIn. A loading or reporting call takes the lock, passes
 * BeginCall, gathers its result and queues the handler, so the answer comes later on the queue's
 * thread; while GameKit is absent the call returns and its handler is dropped unrun. An operation
 * named in the script as failing answers with an error instead of its result. The calls are also
 * counted and the reports logged, so that tests can ask for them until Disable clears everything.
 */
#include "Host/iOS/GameKit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <png.h>
#include <sstream>

#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/OperationQueue.h"

namespace ios
{

namespace
{
// LoadFramework compares its path with this one exactly, so another spelling of the same place
// does not load.
constexpr const char* kGameKitPath = "/System/Library/Frameworks/GameKit.framework";
// The largest photo the scripted data may ask for, a side.
constexpr int kMaximumPhotoSide = 1024;

// Everything the classes answer from. The queue lives while GameKit is
// present; handlers are queued with copies of what they hand over, so none
// runs under the lock.
struct StandIn
{
    // Not recursive: a method holding it must not call another one that locks, such as Enable,
    // Disable or IsEnabled.
    std::mutex mutex;
    // Changes together with queue under one lock, so a call that sees it set also finds a queue to
    // answer on.
    bool enabled = false;
    // Set by the first LoadFramework or by Enable, and left set by Disable, so the host setting's
    // file is read at most once and not after a test has enabled its own data.
    bool hostSettingRead = false;
    GameKitData data;
    Ref<GKLocalPlayer> localPlayer;
    // Looked up by id; holds the friends as well as the other players.
    std::map<std::string, Ref<GKPlayer>> players;
    std::vector<Ref<GKPlayer>> friends;
    bool authenticated = false;
    // Kept after it has run, because FinishLogin runs it a second time.
    GKLocalPlayer::AuthenticateHandler authenticateHandler;
    // What the player has now: loads copy from it, successful reports update it, a reset empties
    // it.
    std::vector<Ref<GKAchievement>> stored;
    // A log of what was sent, failed reports included; a reset does not touch it.
    std::vector<Ref<GKAchievement>> reportedAchievements;
    std::vector<Ref<GKScore>> reportedScores;
    int32_t providerCalls = 0;
    int32_t achievementLoads = 0;
    Ref<OperationQueue> queue;
};

// The static is built on first use, which the language makes thread-safe. Only the construction is
// covered: callers lock the mutex before touching the fields.
StandIn& State()
{
    static StandIn state;
    return state;
}

// Called with the lock held: counts the call and answers the queue to run
// its handler on, null while absent.
Ref<OperationQueue> BeginCall(StandIn& state)
{
    if (!state.enabled)
        return nullptr;
    // Counted before the operation's own outcome is known, so calls scripted to fail count too,
    // while calls made when absent do not.
    ++state.providerCalls;
    return state.queue;
}

// Answers null when the operation is not scripted to fail; otherwise fills the caller's error and
// returns that same pointer. For "friends" the text ends in "(friends)". The result lives only as
// long as the caller's variable, which is why RunWithError copies it before queueing.
const GKError* FailureOf(const StandIn& state, const char* operation, GKError* error)
{
    if (std::find(state.data.failing.begin(), state.data.failing.end(), operation) == state.data.failing.end())
        return nullptr;
    error->localizedDescription = std::string("The operation couldn't be completed (") + operation + ")";
    return error;
}

// Null is the agreed sign for a picture whose load fails: a size of 0 x 0, as "photo none" gives,
// ends up here.
Ref<Image> PhotoOf(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    return MakeGameKitPhoto(width, height);
}

Ref<GKPlayer> MakePlayer(const GameKitData::PlayerRecord& record)
{
    Ref<GKPlayer> player = MakeRef<GKPlayer>(record.playerID, record.alias);
    player->SetIsFriend(record.isFriend);
    player->SetPhoto(PhotoOf(record.photoWidth, record.photoHeight));
    return player;
}

// A separate object with the same values, so neither side sees the other's later changes. A field
// added to GKAchievement has to be copied here too, or it is lost on every load and report.
Ref<GKAchievement> CopyOf(const GKAchievement& achievement)
{
    Ref<GKAchievement> copy = MakeRef<GKAchievement>(achievement.Identifier());
    copy->SetPercentComplete(achievement.PercentComplete());
    copy->SetHidden(achievement.IsHidden());
    copy->SetLastReportedDate(achievement.LastReportedDate());
    copy->SetShowsCompletionBanner(achievement.ShowsCompletionBanner());
    return copy;
}

// The handler's run on the queue with an error copied in, when one was given.
void RunWithError(const Ref<OperationQueue>& queue, std::function<void(const GKError*)> run, const GKError* error)
{
    // The error usually sits on the stack of a method that has returned by the time the handler
    // runs, so the operation carries its own copy.
    std::optional<GKError> copy;
    if (error != nullptr)
        copy = *error;
    // The pointer handed over points into the operation's copy and is good only during the call; a
    // handler that wants the text later must copy it. The handler is invoked unchecked, and an
    // empty std::function would throw there, so callers must pass a real one.
    queue->AddOperation([run = std::move(run), copy]() { run(copy ? &*copy : nullptr); });
}

// Expects the lock held. Does nothing before a handler has been stored, so FinishLogin may come
// first without harm.
void RunAuthenticateHandler(StandIn& state, const Ref<ViewController>& view, const GKError* error)
{
    // Copied rather than moved: the stored handler must survive for the next run.
    GKLocalPlayer::AuthenticateHandler handler = state.authenticateHandler;
    if (!handler || !state.queue)
        return;
    RunWithError(
        state.queue, [handler, view](const GKError* copied) { handler(view, copied); }, error);
}
} // namespace

void GKPlayer::LoadPhotoForSize(int size, PhotoHandler handler) const
{
    (void)size;
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    // The operation holds its own reference to the photo instead of the player, so the player may
    // be released before the handler runs. The size plays no part; only a missing photo makes the
    // load fail.
    Ref<Image> photo = m_Photo;
    queue->AddOperation(
        [handler = std::move(handler), photo]()
        {
            if (photo)
                handler(photo, nullptr);
            else
            {
                const GKError error{"The requested photo could not be loaded"};
                handler(nullptr, &error);
            }
        });
}

void GKPlayer::LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    GKError error;
    const GKError* failure = FailureOf(state, "players", &error);
    // Stays empty on failure, so the handler gets an error with no players. An id asked for twice
    // is answered twice, and the players are the shared objects, not copies.
    std::vector<Ref<GKPlayer>> found;
    if (failure == nullptr)
        for (const std::string& identifier : identifiers)
            if (auto it = state.players.find(identifier); it != state.players.end())
                found.push_back(it->second);
    RunWithError(
        queue, [handler = std::move(handler), found](const GKError* copied) { handler(found, copied); }, failure);
}

// The raw pointer holds no reference. It stays good until Disable, or an Enable, which disables
// first, lets the player go; callers should ask again rather than keep it.
GKLocalPlayer* GKLocalPlayer::Local()
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.enabled ? state.localPlayer.Get() : nullptr;
}

bool GKLocalPlayer::IsAuthenticated() const
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.enabled && state.authenticated;
}

bool GKLocalPlayer::IsUnderage() const
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.enabled && state.data.underage;
}

// Counts as a provider call and replaces any earlier handler. Three ways lead on: "view" hands
// over a login view and leaves the signed-in state as it was, "fail" hands over an error, and any
// other value signs in at once.
void GKLocalPlayer::SetAuthenticateHandler(AuthenticateHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!BeginCall(state))
        return;
    state.authenticateHandler = std::move(handler);
    const std::string& signIn = state.data.signIn;
    if (signIn == "view")
    {
        // No sign-in happens yet: FinishLogin decides the outcome and runs the stored handler
        // again.
        RunAuthenticateHandler(state, MakeRef<ViewController>(), nullptr);
        return;
    }
    if (signIn == "fail")
    {
        // May live on the stack, since the text is copied before this returns.
        const GKError error{state.data.signInError};
        RunAuthenticateHandler(state, nullptr, &error);
        return;
    }
    // Reached by "signed-in" and "direct" alike. They differ only before this call: Enable has
    // already marked the player authenticated for the first. The state is set before the handler
    // is queued, so a handler asking IsAuthenticated gets true.
    state.authenticated = true;
    RunAuthenticateHandler(state, nullptr, nullptr);
}

// Needs no check for absence: Disable puts the data back to its defaults, where friends come as
// players. The answer only steers the caller, as both friend loads below work whatever it says.
bool GKLocalPlayer::RespondsToLoadFriendPlayers() const
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return !state.data.friendsAsIdentifiers;
}

void GKLocalPlayer::LoadFriendPlayers(PlayersHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    GKError error;
    const GKError* failure = FailureOf(state, "friends", &error);
    // Copies the list but shares the players in it, the same objects Enable made.
    std::vector<Ref<GKPlayer>> friends = failure == nullptr ? state.friends : std::vector<Ref<GKPlayer>>();
    RunWithError(
        queue, [handler = std::move(handler), friends](const GKError* copied) { handler(friends, copied); }, failure);
}

// The same friends in the same order as LoadFriendPlayers, reduced to ids; scripting "friends" to
// fail fails both.
void GKLocalPlayer::LoadFriends(IdentifiersHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    GKError error;
    const GKError* failure = FailureOf(state, "friends", &error);
    std::vector<std::string> identifiers;
    if (failure == nullptr)
        for (const Ref<GKPlayer>& player : state.friends)
            identifiers.push_back(player->PlayerID());
    RunWithError(
        queue, [handler = std::move(handler), identifiers](const GKError* copied) { handler(identifiers, copied); }, failure);
}

void GKAchievement::LoadAchievements(AchievementsHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    // Counted apart from the provider calls, which already include this one, and before the
    // failure check, so failed loads are in it.
    ++state.achievementLoads;
    GKError error;
    const GKError* failure = FailureOf(state, "achievements", &error);
    std::vector<Ref<GKAchievement>> copies;
    if (failure == nullptr)
        for (const Ref<GKAchievement>& achievement : state.stored)
            copies.push_back(CopyOf(*achievement));
    RunWithError(
        queue, [handler = std::move(handler), copies](const GKError* copied) { handler(copies, copied); }, failure);
}

// Logs each achievement and, unless scripted to fail, stores it by identifier. Reporting "a" at 50
// and then "a" at 100 leaves two entries in the log but one stored achievement, at 100. The last
// report wins even when its percent is lower.
void GKAchievement::ReportAchievements(const std::vector<Ref<GKAchievement>>& achievements, ErrorHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    GKError error;
    const GKError* failure = FailureOf(state, "report", &error);
    for (const Ref<GKAchievement>& achievement : achievements)
    {
        // Copied when sent, so the log shows the values of that moment even if the caller goes on
        // changing the object.
        state.reportedAchievements.push_back(CopyOf(*achievement));
        if (failure != nullptr)
            continue;
        auto same = [&](const Ref<GKAchievement>& stored) { return stored->Identifier() == achievement->Identifier(); };
        auto it = std::find_if(state.stored.begin(), state.stored.end(), same);
        // Replaces the whole stored object instead of changing it, hidden flag and date included.
        // The copy is a second one, separate from the log's.
        if (it == state.stored.end())
            state.stored.push_back(CopyOf(*achievement));
        else
            *it = CopyOf(*achievement);
    }
    RunWithError(queue, std::move(handler), failure);
}

void GKAchievement::ResetAchievements(ErrorHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    GKError error;
    const GKError* failure = FailureOf(state, "reset", &error);
    // Only the stored achievements go; a failed reset leaves them in place.
    if (failure == nullptr)
        state.stored.clear();
    RunWithError(queue, std::move(handler), failure);
}

void GKAchievementDescription::LoadImage(GKPlayer::PhotoHandler handler) const
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    // Held by the operation itself, so the description need not outlive the call. No operation
    // name is checked here: only a null image fails the load.
    Ref<Image> loaded = image;
    queue->AddOperation(
        [handler = std::move(handler), loaded]()
        {
            if (loaded)
                handler(loaded, nullptr);
            else
            {
                const GKError error{"The requested image could not be loaded"};
                handler(nullptr, &error);
            }
        });
}

void GKAchievementDescription::LoadAchievementDescriptions(DescriptionsHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    GKError error;
    const GKError* failure = FailureOf(state, "descriptions", &error);
    // Hands out the scripted description objects themselves, not copies, so a change made through
    // one shows in later loads.
    std::vector<Ref<GKAchievementDescription>> descriptions =
        failure == nullptr ? state.data.descriptions : std::vector<Ref<GKAchievementDescription>>();
    RunWithError(
        queue, [handler = std::move(handler), descriptions](const GKError* copied) { handler(descriptions, copied); }, failure);
}

void GKScore::ReportScores(const std::vector<Ref<GKScore>>& scores, ErrorHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    GKError error;
    const GKError* failure = FailureOf(state, "score-report", &error);
    // Logged whether or not the report fails. These are the caller's own objects, unlike
    // achievements, so later changes to them show in the log. They do not join the scripted scores
    // that LoadScores reads.
    state.reportedScores.insert(state.reportedScores.end(), scores.begin(), scores.end());
    RunWithError(queue, std::move(handler), failure);
}

// Counts loads instead of keeping a flag, so two overlapping loads read as loading until both
// finish. The acquire pairs with the decrement in LoadScores: whoever reads zero after a load also
// sees the title, range and local score it wrote.
bool GKLeaderboard::IsLoading() const
{
    return m_Loads.load(std::memory_order_acquire) > 0;
}

// Works out the whole answer now, from the identifier, players and range as they stand at the
// call, and leaves only the writing of the members and the handler to the queue. Changing the
// leaderboard afterwards does not affect a load already started.
void GKLeaderboard::LoadScores(ScoresHandler handler)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    Ref<OperationQueue> queue = BeginCall(state);
    if (!queue)
        return;
    GKError error;
    const GKError* failure = FailureOf(state, "scores", &error);
    std::vector<Ref<GKScore>> scores;
    std::string title;
    uint32_t maxRange = 0;
    Ref<GKScore> local;
    if (failure == nullptr)
    {
        // An identifier without a record is no error: the title stays empty and the maximum range
        // 0. Of two records with one identifier the later wins.
        for (const GameKitData::LeaderboardRecord& board : state.data.leaderboards)
            if (board.identifier == identifier)
            {
                title = board.title;
                maxRange = board.maxRange;
            }
        // Pointers into the scripted scores, good only because the lock is held until the method
        // returns.
        std::vector<const GameKitData::ScoreRecord*> matching;
        for (const GameKitData::ScoreRecord& record : state.data.scores)
        {
            if (record.leaderboardID != identifier)
                continue;
            // An empty player list means everyone, not no one.
            const bool ofPlayers =
                m_Players.empty() || std::any_of(m_Players.begin(), m_Players.end(),
                                                 [&](const Ref<GKPlayer>& player) { return player->PlayerID() == record.playerID; });
            if (ofPlayers)
                matching.push_back(&record);
        }
        // Stable, so scores of equal rank keep the order of the script and a tie gives the same
        // answer on every load.
        std::stable_sort(matching.begin(), matching.end(), [](const auto* a, const auto* b) { return a->rank < b->rank; });
        for (size_t i = 0; i < matching.size(); ++i)
        {
            const GameKitData::ScoreRecord& record = *matching[i];
            Ref<GKScore> score = MakeRef<GKScore>(record.leaderboardID);
            score->value = record.value;
            score->date = record.date;
            score->formattedValue = record.formattedValue;
            score->playerID = record.playerID;
            score->rank = record.rank;
            // Taken before the range is applied, so the local player's score is found even when it
            // lies outside the range asked for.
            if (state.localPlayer && record.playerID == state.localPlayer->PlayerID())
                local = score;
            // The range counts places in the sorted list, not the rank values. With ranks 5, 9 and
            // 9, location 2 and length 1 give the first of the 9s, although no score has rank 2.
            // The sum is done in 64 bits so that a large location plus length cannot overflow.
            const int64_t position = static_cast<int64_t>(i) + 1;
            if (position >= range.location && position < static_cast<int64_t>(range.location) + range.length)
                scores.push_back(score);
        }
    }
    // Raised before the operation is queued; otherwise the queue thread could lower the count
    // first and IsLoading would miss the load.
    m_Loads.fetch_add(1, std::memory_order_acq_rel);
    // Keeps the leaderboard alive until the operation has written to it, even if the caller lets
    // go at once.
    Ref<GKLeaderboard> self(this);
    std::optional<GKError> copy;
    if (failure != nullptr)
        copy = *failure;
    queue->AddOperation(
        [self, handler = std::move(handler), scores, title, maxRange, local, copy]()
        {
            // A failed load leaves the title, range and local score of the last good one.
            if (!copy)
            {
                self->m_Title = title;
                self->m_MaxRange = maxRange;
                self->m_LocalPlayerScore = local;
            }
            // Comes after the members are written, so they are visible to a reader who sees zero,
            // and before the handler, so the handler does not find its own load still counted.
            self->m_Loads.fetch_sub(1, std::memory_order_acq_rel);
            handler(scores, copy ? &*copy : nullptr);
        });
}

// Tells the delegate directly on the caller's thread, not through the queue. The delegate must
// still be alive, since the controller holds only a bare pointer; null is skipped.
void GKGameCenterViewController::Finish()
{
    if (m_Delegate != nullptr)
        m_Delegate->GameCenterViewControllerDidFinish(this);
}

namespace
{
constexpr size_t kMaximumDataLines = 10000;

// Strips carriage returns as well, so files with Windows line ends parse the same.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Splits at each bar and trims the pieces. "a | b" gives "a" and "b", and "a |" gives "a" and an
// empty field. There is at least one field even for an empty line, so reading the first is in
// bounds.
std::vector<std::string> FieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    for (size_t start = 0;;)
    {
        const size_t bar = line.find('|', start);
        fields.push_back(Trimmed(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos)
            return fields;
        start = bar + 1;
    }
}

// Accepts only text that is a number to its last character: "50%" stops after two of three
// characters and fails.
bool NumberOf(const std::string& text, double* value)
{
    if (text.empty() || text.size() > 32)
        return false;
    size_t used = 0;
    try
    {
        *value = std::stod(text, &used);
    }
    catch (...)
    {
        // The conversion throws both for text without a number and for one out of range; either is
        // just a bad field here.
        return false;
    }
    // Not-a-number is the one value unequal to itself, so the comparison turns "nan" away.
    return used == text.size() && *value == *value;
}

bool IntegerOf(const std::string& text, int64_t* value)
{
    // Twenty characters are just enough for the lowest 64-bit value, sign included.
    if (text.empty() || text.size() > 20)
        return false;
    size_t used = 0;
    try
    {
        *value = std::stoll(text, &used);
    }
    catch (...)
    {
        return false;
    }
    return used == text.size();
}

// "photo WxH", "image WxH" or "... none" into the size (0 x 0 for none).
bool PictureOf(const std::string& field, const char* word, int* width, int* height)
{
    const std::string prefix = std::string(word) + " ";
    if (field.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string size = Trimmed(field.substr(prefix.size()));
    if (size == "none")
    {
        *width = *height = 0;
        return true;
    }
    const size_t x = size.find('x');
    int64_t w = 0;
    int64_t h = 0;
    if (x == std::string::npos || !IntegerOf(size.substr(0, x), &w) || !IntegerOf(size.substr(x + 1), &h) || w < 1 || h < 1 ||
        w > kMaximumPhotoSide || h > kMaximumPhotoSide)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// The optional fields after the fixed ones: each a flag of the kind's or a
// named value.
bool OptionsOf(const std::vector<std::string>& fields, size_t first, GameKitData::PlayerRecord* player, bool* flag, const char* flagName,
               double* date, int* pictureWidth, int* pictureHeight, const char* pictureWord)
{
    for (size_t i = first; i < fields.size(); ++i)
    {
        const std::string& field = fields[i];
        // The pointer test must come first, because flagName is null as well for kinds without a
        // flag.
        if (flag != nullptr && field == flagName)
            *flag = true;
        else if (date != nullptr && field.compare(0, 5, "date ") == 0)
        {
            if (!NumberOf(Trimmed(field.substr(5)), date))
                return false;
        }
        else if (pictureWidth == nullptr || !PictureOf(field, pictureWord, pictureWidth, pictureHeight))
            return false;
    }
    (void)player;
    return true;
}
} // namespace

// Builds into a local and moves it out only at the end, so on failure the caller's data is
// untouched and just the error is set. Text without any record succeeds and gives the defaults.
bool GameKitStandIn::Parse(const std::string& text, GameKitData* data, std::string* error)
{
    GameKitData parsed;
    std::istringstream lines(text);
    std::string line;
    size_t number = 0;
    // Captures the line number by reference, so a message names the line being read when it is
    // called.
    auto fail = [&](const std::string& why)
    {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line))
    {
        // Blank and comment lines count too, which keeps the reported numbers equal to the file's
        // own.
        if (++number > kMaximumDataLines)
            return fail("more than 10000 lines");
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const std::vector<std::string> f = FieldsOf(trimmed);
        const std::string& kind = f[0];
        auto needs = [&](size_t count) { return f.size() >= count; };
        if (kind == "local-player" || kind == "friend" || kind == "player")
        {
            if (!needs(3) || f[1].empty())
                return fail(kind + " needs an id and an alias");
            GameKitData::PlayerRecord player{f[1], f[2]};
            bool flag = false;
            const char* flagName = kind == "local-player" ? "underage" : "friend";
            // A friend record gets no flag, so writing "friend" as an option in it is an unknown
            // field; Enable marks those players as friends.
            if (!OptionsOf(f, 3, &player, kind == "friend" ? nullptr : &flag, flagName, nullptr, &player.photoWidth, &player.photoHeight,
                           "photo"))
                return fail("unknown field in " + kind);
            if (kind == "local-player")
            {
                // A second local-player record replaces the first, together with its underage
                // flag.
                parsed.localPlayer = player;
                parsed.underage = flag;
            }
            else if (kind == "friend")
                parsed.friends.push_back(player);
            else
            {
                player.isFriend = flag;
                parsed.players.push_back(player);
            }
        }
        else if (kind == "sign-in")
        {
            if (!needs(2) || (f[1] != "signed-in" && f[1] != "direct" && f[1] != "view" && f[1] != "fail"))
                return fail("sign-in wants signed-in, direct, view or fail");
            parsed.signIn = f[1];
            parsed.signInError = f.size() > 2 ? f[2] : std::string();
        }
        else if (kind == "achievement")
        {
            double percent = 0.0;
            if (!needs(3) || f[1].empty() || !NumberOf(f[2], &percent))
                return fail("achievement needs an id and a percent");
            Ref<GKAchievement> achievement = MakeRef<GKAchievement>(f[1]);
            achievement->SetPercentComplete(percent);
            bool hidden = false;
            double date = 0.0;
            if (!OptionsOf(f, 3, nullptr, &hidden, "hidden", &date, nullptr, nullptr, nullptr))
                return fail("unknown field in achievement");
            achievement->SetHidden(hidden);
            achievement->SetLastReportedDate(date);
            parsed.achievements.push_back(achievement);
        }
        else if (kind == "description")
        {
            int64_t points = 0;
            // Checked in 64 bits before the narrowing below; negative points are allowed.
            if (!needs(6) || f[1].empty() || !IntegerOf(f[5], &points) || points < INT32_MIN || points > INT32_MAX)
                return fail("description needs an id, a title, two descriptions and points");
            Ref<GKAchievementDescription> description = MakeRef<GKAchievementDescription>();
            description->identifier = f[1];
            description->title = f[2];
            description->achievedDescription = f[3];
            description->unachievedDescription = f[4];
            description->maximumPoints = static_cast<int32_t>(points);
            // The size used when no image field is given; "image none" turns it into 0 x 0, and so
            // into a null image.
            int width = 16;
            int height = 16;
            if (!OptionsOf(f, 6, nullptr, &description->hidden, "hidden", nullptr, &width, &height, "image"))
                return fail("unknown field in description");
            description->image = PhotoOf(width, height);
            parsed.descriptions.push_back(description);
        }
        else if (kind == "leaderboard")
        {
            int64_t maxRange = 0;
            if (!needs(4) || f.size() > 4 || f[1].empty() || !IntegerOf(f[3], &maxRange) || maxRange < 0 || maxRange > UINT32_MAX)
                return fail("leaderboard needs an id, a title and a maximum range");
            parsed.leaderboards.push_back({f[1], f[2], static_cast<uint32_t>(maxRange)});
        }
        else if (kind == "score")
        {
            GameKitData::ScoreRecord score;
            int64_t rank = 0;
            if (!needs(6) || !IntegerOf(f[3], &score.value) || !IntegerOf(f[5], &rank) || rank < 0 || rank > INT32_MAX)
                return fail("score needs a leaderboard, a player, a value, its text and a rank");
            score.leaderboardID = f[1];
            score.playerID = f[2];
            score.formattedValue = f[4];
            score.rank = static_cast<int32_t>(rank);
            if (!OptionsOf(f, 6, nullptr, nullptr, nullptr, &score.date, nullptr, nullptr, nullptr))
                return fail("unknown field in score");
            parsed.scores.push_back(score);
        }
        else if (kind == "fail")
        {
            static const char* const kOperations[] = {"players", "friends", "achievements", "descriptions",
                                                      "report",  "reset",   "scores",       "score-report"};
            // Checked against the names the operations pass to FailureOf. A new operation must be
            // added here too, or a script cannot make it fail.
            if (f.size() != 2 || std::find_if(std::begin(kOperations), std::end(kOperations), [&](const char* o) { return f[1] == o; }) ==
                                     std::end(kOperations))
                return fail("fail wants one of players, friends, achievements, descriptions, report, reset, scores, score-report");
            parsed.failing.push_back(f[1]);
        }
        else
            return fail("unknown record \"" + kind + "\"");
    }
    *data = std::move(parsed);
    return true;
}

void GameKitStandIn::Enable(const GameKitData& data)
{
    // Must come before the lock, which Disable takes itself. It also drains the handlers of
    // earlier data and clears the counts and logs, so each Enable starts fresh.
    Disable();
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.enabled = true;
    // Keeps a later LoadFramework from replacing this data with the host setting's file.
    state.hostSettingRead = true;
    state.data = data;
    state.localPlayer = MakeRef<GKLocalPlayer>(data.localPlayer.playerID, data.localPlayer.alias);
    state.localPlayer->SetPhoto(PhotoOf(data.localPlayer.photoWidth, data.localPlayer.photoHeight));
    state.players.clear();
    state.friends.clear();
    for (const GameKitData::PlayerRecord& record : data.friends)
    {
        // Works on a copy because the caller's data is const; the record's own flag does not
        // matter for a friend.
        GameKitData::PlayerRecord asFriend = record;
        asFriend.isFriend = true;
        Ref<GKPlayer> player = MakePlayer(asFriend);
        state.friends.push_back(player);
        // Does not overwrite, so of two friends with one id the first is the one found by id,
        // while the friends list holds both.
        state.players.emplace(record.playerID, player);
    }
    // Overwrites, unlike the friends above: a player record with a friend's id is what a lookup
    // then finds, while the friends list keeps its own object.
    for (const GameKitData::PlayerRecord& record : data.players)
        state.players[record.playerID] = MakePlayer(record);
    state.authenticated = data.signIn == "signed-in";
    state.stored.clear();
    // Copies, so that nothing stored is shared with the caller's data.
    for (const Ref<GKAchievement>& achievement : data.achievements)
        state.stored.push_back(CopyOf(*achievement));
    state.queue = MakeRef<OperationQueue>("GameKit Callbacks");
}

void GameKitStandIn::Disable()
{
    StandIn& state = State();
    Ref<OperationQueue> queue;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Taken out together with the flag under one lock: from here on new calls find GameKit
        // absent and queue nothing more.
        queue = std::move(state.queue);
        state.enabled = false;
    }
    // The handlers in flight finish before the data goes.
    if (queue)
        queue->WaitUntilAllOperationsAreFinished();
    queue = nullptr;
    std::lock_guard<std::mutex> lock(state.mutex);
    state.data = GameKitData();
    state.localPlayer = nullptr;
    state.players.clear();
    state.friends.clear();
    state.stored.clear();
    state.authenticated = false;
    state.authenticateHandler = nullptr;
    state.reportedAchievements.clear();
    state.reportedScores.clear();
    state.providerCalls = 0;
    state.achievementLoads = 0;
}

bool GameKitStandIn::IsEnabled()
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.enabled;
}

// Reads the file on the first call whatever path is asked for, then answers for the path given.
bool GameKitStandIn::LoadFramework(const std::string& path)
{
    StandIn& state = State();
    bool readSetting = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Claims the reading under the lock but does the reading outside it, because Enable locks
        // for itself.
        readSetting = !state.hostSettingRead;
        state.hostSettingRead = true;
    }
    const std::string file = CurrentHostConfiguration().gameCenterFile;
    if (readSetting && !file.empty())
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        GameKitData data;
        std::string error;
        // Reports a file that could not be opened. An empty one is no error: it parses to the
        // default data and enables GameKit.
        if (!in)
            std::fprintf(stderr, "--game-center: cannot read %s\n", file.c_str());
        else if (!Parse(text.str(), &data, &error))
            std::fprintf(stderr, "--game-center: %s: %s\n", file.c_str(), error.c_str());
        else
            Enable(data);
    }
    return path == kGameKitPath && IsEnabled();
}

bool GameKitStandIn::HasClass(const std::string& name)
{
    static const char* const kClasses[] = {
        "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"};
    return IsEnabled() &&
           std::find_if(std::begin(kClasses), std::end(kClasses), [&](const char* known) { return name == known; }) != std::end(kClasses);
}

// Not tied to the "view" sign-in: any time GameKit is present it sets the state and reruns the
// stored handler. A refusal also signs out a player who was signed in. It is not counted as a
// provider call.
void GameKitStandIn::FinishLogin(bool signedIn)
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.enabled)
        return;
    state.authenticated = signedIn;
    if (signedIn)
    {
        RunAuthenticateHandler(state, nullptr, nullptr);
        return;
    }
    // Falls back to a cancellation text when the script gives none.
    const GKError error{state.data.signInError.empty() ? "The requested operation has been cancelled." : state.data.signInError};
    RunAuthenticateHandler(state, nullptr, &error);
}

void GameKitStandIn::WaitForCompletions()
{
    // Handlers may queue more handlers: wait until a pass finds none.
    for (;;)
    {
        // Its own reference, so the queue stays alive through the wait even if Disable drops it
        // meanwhile; waiting happens outside the lock for the sake of handlers that call back.
        Ref<OperationQueue> queue;
        {
            StandIn& state = State();
            std::lock_guard<std::mutex> lock(state.mutex);
            queue = state.queue;
        }
        if (!queue || queue->OperationCount() == 0)
            return;
        queue->WaitUntilAllOperationsAreFinished();
    }
}

int32_t GameKitStandIn::ProviderCalls()
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.providerCalls;
}

int32_t GameKitStandIn::AchievementLoads()
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.achievementLoads;
}

// The list is a copy, safe to walk while more reports arrive, but its entries are the logged
// objects themselves.
std::vector<Ref<GKAchievement>> GameKitStandIn::ReportedAchievements()
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.reportedAchievements;
}

std::vector<Ref<GKScore>> GameKitStandIn::ReportedScores()
{
    StandIn& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.reportedScores;
}

// Null for a side below 1 or above the limit, and also when the encoding fails, so callers see a
// picture that cannot be loaded in each case.
Ref<Image> MakeGameKitPhoto(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaximumPhotoSide || height > kMaximumPhotoSide)
        return nullptr;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Four bytes a pixel, alpha included, all the same value: 32 x 32 takes 4096 bytes. The
    // widening comes before the product so it is not computed in int.
    const std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0x80);
    png_alloc_size_t size = 0;
    // With no buffer libpng only works out the size needed; the second call then writes into a
    // buffer of that size. A row stride of 0 means the rows follow each other without gaps.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return nullptr;
    std::vector<uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr))
        return nullptr;
    // The second call sets size to the bytes really written, so the buffer is cut to match.
    png.resize(size);
    return Image::FromPNGData(std::move(png));
}

} // namespace ios
