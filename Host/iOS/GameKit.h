#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Host/iOS/Image.h"
#include "Host/iOS/Object.h"
#include "Host/iOS/ViewController.h"

// The GameKit stand-in: the local player, other players and friends with
// their photos, achievements and their descriptions, leaderboards and scores,
// and the Game Center screen. It is absent unless enabled: by a test
// (GameKitStandIn::Enable) or by the host setting --game-center FILE, whose
// file scripts the local player and the data (GameKitStandIn::Parse). While
// absent the framework does not load and every class is missing, so the
// engine behaves as on a device without Game Center.
//
// Threads: completion handlers run on the stand-in's own queue thread
// ("GameKit Callbacks"), never on the caller's; the data is read and changed
// under the stand-in's lock, and no handler runs under it.
namespace ios
{

// What a failed operation hands its handler.
struct GKError
{
    std::string localizedDescription;
};
using GKErrorOptional = std::optional<GKError>;

class GKPlayer : public Object
{
public:
    using PlayersHandler = std::function<void(const std::vector<Ref<GKPlayer>>& players, const GKError* error)>;
    using PhotoHandler = std::function<void(const Ref<Image>& photo, const GKError* error)>;

    GKPlayer(std::string playerID, std::string alias) : m_PlayerID(std::move(playerID)), m_Alias(std::move(alias)) {}
    const std::string& PlayerID() const { return m_PlayerID; }
    const std::string& Alias() const { return m_Alias; }
    // The older friend flag of a player looked up by id.
    bool IsFriend() const { return m_IsFriend; }
    void SetIsFriend(bool isFriend) { m_IsFriend = isFriend; }
    // The photo the player's photo load answers; null: the load fails.
    void SetPhoto(const Ref<Image>& photo) { m_Photo = photo; }

    // Any size; the handler gets the photo, or an error without one.
    void LoadPhotoForSize(int size, PhotoHandler handler) const;
    // The players of the scripted data with those ids, in the order asked
    // (unknown ids are left out); an error when the scripted load fails.
    static void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, PlayersHandler handler);

private:
    std::string m_PlayerID;
    std::string m_Alias;
    bool m_IsFriend = false;
    Ref<Image> m_Photo;
};

class GKLocalPlayer : public GKPlayer
{
public:
    using AuthenticateHandler = std::function<void(const Ref<ViewController>& viewController, const GKError* error)>;
    using IdentifiersHandler = std::function<void(const std::vector<std::string>& identifiers, const GKError* error)>;

    // The one local player of the scripted data; null while absent.
    static GKLocalPlayer* Local();

    bool IsAuthenticated() const;
    bool IsUnderage() const;
    // Storing a handler starts authentication as scripted: the handler is
    // called on the queue with the login view (the scripted "view" sign-in,
    // until FinishLogin), or without one after signing in or failing.
    void SetAuthenticateHandler(AuthenticateHandler handler);
    // Newer systems answer the friends as players; older ones as ids.
    bool RespondsToLoadFriendPlayers() const;
    void LoadFriendPlayers(PlayersHandler handler);
    void LoadFriends(IdentifiersHandler handler);

    using GKPlayer::GKPlayer;
};

class GKAchievement : public Object
{
public:
    using AchievementsHandler = std::function<void(const std::vector<Ref<GKAchievement>>& achievements, const GKError* error)>;
    using ErrorHandler = std::function<void(const GKError* error)>;

    explicit GKAchievement(std::string identifier) : m_Identifier(std::move(identifier)) {}
    const std::string& Identifier() const { return m_Identifier; }
    double PercentComplete() const { return m_PercentComplete; }
    void SetPercentComplete(double percent) { m_PercentComplete = percent; }
    bool IsCompleted() const { return m_PercentComplete >= 100.0; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    // Seconds since 1970-01-01.
    double LastReportedDate() const { return m_LastReportedDate; }
    void SetLastReportedDate(double seconds) { m_LastReportedDate = seconds; }
    bool ShowsCompletionBanner() const { return m_ShowsCompletionBanner; }
    void SetShowsCompletionBanner(bool shows) { m_ShowsCompletionBanner = shows; }

    // Fresh copies of the player's stored achievements.
    static void LoadAchievements(AchievementsHandler handler);
    // Stores copies of the achievements as the player's (the stand-in keeps
    // what was sent: GameKitStandIn::ReportedAchievements).
    static void ReportAchievements(const std::vector<Ref<GKAchievement>>& achievements, ErrorHandler handler);
    static void ResetAchievements(ErrorHandler handler);

private:
    std::string m_Identifier;
    double m_PercentComplete = 0.0;
    bool m_Hidden = false;
    double m_LastReportedDate = 0.0;
    bool m_ShowsCompletionBanner = false;
};

class GKAchievementDescription : public Object
{
public:
    using DescriptionsHandler = std::function<void(const std::vector<Ref<GKAchievementDescription>>& descriptions, const GKError* error)>;

    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
    // Null: the image load fails.
    Ref<Image> image;

    void LoadImage(GKPlayer::PhotoHandler handler) const;
    static void LoadAchievementDescriptions(DescriptionsHandler handler);
};

class GKScore : public Object
{
public:
    using ErrorHandler = std::function<void(const GKError* error)>;

    explicit GKScore(std::string leaderboardIdentifier) : leaderboardIdentifier(std::move(leaderboardIdentifier)) {}
    std::string leaderboardIdentifier;
    int64_t value = 0;
    // Seconds since 1970-01-01.
    double date = 0.0;
    std::string formattedValue;
    std::string playerID;
    int32_t rank = 0;

    // The stand-in keeps what was sent (GameKitStandIn::ReportedScores).
    static void ReportScores(const std::vector<Ref<GKScore>>& scores, ErrorHandler handler);
};

// A score range: the first rank (from 1) and how many.
struct GKRange
{
    int32_t location = 1;
    int32_t length = 10;
};

class GKLeaderboard : public Object
{
public:
    using ScoresHandler = std::function<void(const std::vector<Ref<GKScore>>& scores, const GKError* error)>;

    GKLeaderboard() = default;
    // A leaderboard of these players only.
    explicit GKLeaderboard(std::vector<Ref<GKPlayer>> players) : m_Players(std::move(players)) {}

    std::string identifier;
    // 0 today, 1 this week, 2 all time.
    int32_t timeScope = 2;
    // 0 global, 1 friends only.
    int32_t playerScope = 0;
    GKRange range;
    const std::vector<Ref<GKPlayer>>& Players() const { return m_Players; }

    bool IsLoading() const;
    // Filled by a finished load.
    const std::string& Title() const { return m_Title; }
    uint32_t MaxRange() const { return m_MaxRange; }
    GKScore* LocalPlayerScore() const { return m_LocalPlayerScore.Get(); }

    // The scripted scores of the identifier, the players' only when it was
    // made for players, by rank, within the range; the local player's score
    // and the title with them.
    void LoadScores(ScoresHandler handler);

private:
    std::vector<Ref<GKPlayer>> m_Players;
    std::string m_Title;
    uint32_t m_MaxRange = 0;
    Ref<GKScore> m_LocalPlayerScore;
    std::atomic<int32_t> m_Loads{0};
};

class GKGameCenterViewController;

class GKGameCenterControllerDelegate
{
public:
    virtual ~GKGameCenterControllerDelegate() = default;
    virtual void GameCenterViewControllerDidFinish(GKGameCenterViewController* controller) = 0;
};

// The Game Center screen. The player closes it with Finish (tests do), which
// tells the delegate.
class GKGameCenterViewController : public ViewController
{
public:
    // Not retained.
    void SetGameCenterDelegate(GKGameCenterControllerDelegate* delegate) { m_Delegate = delegate; }
    // 0 leaderboards, 1 achievements.
    int32_t viewState = 0;
    std::string leaderboardIdentifier;
    std::string leaderboardCategory;
    int32_t leaderboardTimeScope = 2;
    // Newer systems name the leaderboard by identifier, older by category.
    bool RespondsToLeaderboardIdentifier() const { return true; }

    void Finish();

private:
    GKGameCenterControllerDelegate* m_Delegate = nullptr;
};

// The scripted data behind the classes.
struct GameKitData
{
    struct PlayerRecord
    {
        std::string playerID;
        std::string alias;
        bool isFriend = false;
        // 0 x 0: the photo load fails.
        int photoWidth = 32;
        int photoHeight = 32;
    };
    struct ScoreRecord
    {
        std::string leaderboardID;
        std::string playerID;
        int64_t value = 0;
        std::string formattedValue;
        int32_t rank = 0;
        double date = 0.0;
    };
    struct LeaderboardRecord
    {
        std::string identifier;
        std::string title;
        uint32_t maxRange = 0;
    };

    PlayerRecord localPlayer;
    bool underage = false;
    // How authentication goes: "signed-in" (already), "direct" (the
    // handler signs in without a view), "view" (the login view first,
    // until FinishLogin), "fail" (the handler reports signInError).
    std::string signIn = "direct";
    std::string signInError;
    // Friends of the local player, and every player by id (friends are
    // players too).
    std::vector<PlayerRecord> friends;
    std::vector<PlayerRecord> players;
    // Answers friends as ids (the older systems).
    bool friendsAsIdentifiers = false;
    std::vector<Ref<GKAchievement>> achievements;
    std::vector<Ref<GKAchievementDescription>> descriptions;
    std::vector<LeaderboardRecord> leaderboards;
    std::vector<ScoreRecord> scores;
    // Operations scripted to fail with this description: "players",
    // "friends", "achievements", "descriptions", "report", "reset",
    // "scores", "score-report".
    std::vector<std::string> failing;
};

class GameKitStandIn
{
public:
    // Makes GameKit present with the data (and the first authentication
    // state of the scripted sign-in). Tests only; the player enables it
    // through the host setting.
    static void Enable(const GameKitData& data);
    // Absent again; waits for the handlers in flight.
    static void Disable();
    static bool IsEnabled();

    // Reads the host setting's file: one record a line, fields separated by
    // " | ", "#" lines and empty lines skipped:
    //   local-player | ID | ALIAS [| underage] [| photo WxH|none]
    //   sign-in | signed-in|direct|view  or  sign-in | fail | TEXT
    //   friend | ID | ALIAS [| photo WxH|none]
    //   player | ID | ALIAS [| friend] [| photo WxH|none]
    //   achievement | ID | PERCENT [| hidden] [| date SECONDS]
    //   description | ID | TITLE | ACHIEVED | UNACHIEVED | POINTS [| hidden] [| image WxH|none]
    //   leaderboard | ID | TITLE | MAXRANGE
    //   score | LEADERBOARD | PLAYER | VALUE | FORMATTED | RANK [| date SECONDS]
    //   fail | OPERATION
    // False with the line number and why on anything else.
    static bool Parse(const std::string& text, GameKitData* data, std::string* error);

    // Whether the framework at the path loads: GameKit's own path while
    // enabled. Without Enable, the first call reads the host setting's file
    // (a bad file is reported on standard error and leaves GameKit absent).
    static bool LoadFramework(const std::string& path);
    // The class of that name ("GKLocalPlayer", ...) exists: while enabled.
    static bool HasClass(const std::string& name);

    // Closes the scripted login view: the handler runs again without a view,
    // signed in or failing as told.
    static void FinishLogin(bool signedIn);
    // Blocks until every handler queued so far has run.
    static void WaitForCompletions();

    // What the stand-in was asked, for tests.
    static int32_t ProviderCalls();
    static int32_t AchievementLoads();
    static std::vector<Ref<GKAchievement>> ReportedAchievements();
    static std::vector<Ref<GKScore>> ReportedScores();
};

// A photo of the size with pixels of one grey (for the scripted data).
Ref<Image> MakeGameKitPhoto(int width, int height);

} // namespace ios
