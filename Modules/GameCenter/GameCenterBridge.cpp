// The bridge between GameCenterPlatform and GameKit: loading GameKit, the
// two ways results reach managed code, the photo textures, and the local
// player, friends and users. GameKit runs its completion handlers on its own
// threads; results that finish an operation are queued and delivered on the
// main thread, one a frame, while records and images of a load in progress
// are handed over at once from the handler's thread (attached to the managed
// domain), so that they are all in place before the finishing call.

#include <deque>
#include <mutex>
#include <set>

#include "Modules/GameCenter/GameCenterInternal.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Threads/Mutex.h"

namespace gamecenter
{
namespace
{
constexpr const char* kGameKitPath = "/System/Library/Frameworks/GameKit.framework";
constexpr int kPlaceholderSide = 76;

// GameKit is looked up once per process, found or not (tests look again).
std::optional<bool> s_GameKitAvailable;
// The framework has to load before the class lookup is tried: && stops at the first failure, and a
// failure is remembered as false, so later calls answer without trying again.
// ResetGameCenterForTests empties the optional to force a new attempt.
bool LoadGameKit()
{
    if (!s_GameKitAvailable)
        s_GameKitAvailable = ios::GameKitStandIn::LoadFramework(kGameKitPath) && ios::GameKitStandIn::HasClass("GKLocalPlayer");
    return *s_GameKitAvailable;
}

// The process-wide bridge: the local player's photo, kept as the texture's
// instance id (the texture may be destroyed by scripts).
struct Bridge
{
    // Taken once, when GetBridge first runs, and kept by ResetGameCenterForTests; the player
    // handlers attach their threads to it before they create managed objects.
    ScriptingDomain domain = nullptr;
    InstanceID localPlayerImage = kInstanceIDNone;
    // True from presenting the login controller until the handler next runs without one; it tells
    // AuthenticationHandler whether focus has to be given back.
    bool loginShown = false;
};

Bridge& GetBridge()
{
    static Bridge bridge = []
    {
        Bridge made;
        made.domain = GetScriptingDomain();
        return made;
    }();
    return bridge;
}

struct QueuedGameCenterCall
{
    // Kept as a bare pointer and not copied, so the name must outlive the queue entry; the calls
    // in this file pass string literals.
    const char* methodName = nullptr;
    QueuedArguments arguments;
};

// Set up by static initialisation; lives to process exit.
struct CallbackQueue
{
    Mutex mutex;
    std::deque<QueuedGameCenterCall> calls;
};

// A function-local static is constructed once, even when handlers on several threads make the
// first call together.
CallbackQueue& GetCallbackQueue()
{
    static CallbackQueue queue;
    return queue;
}

// A process-wide count of finished photo loads, shared by every load in
// progress (friends and users alike), as the platform glue has it.
std::atomic<int32_t> s_CompletedPhotos{0};

ScriptingClass PlatformClass()
{
    return FindScriptingClass(kPlatformAssembly, kPlatformNamespace, "GameCenterPlatform");
}

void ImmediateCount(const char* methodName, int32_t count)
{
    ScriptingMethodCall arguments;
    arguments.AddInt(count);
    InvokeGameCenterMethod(methodName, arguments);
}

// The wrapper is made before InvokeGameCenterMethod attaches the thread, so the caller must
// already be attached. A local reference holds it until the call returns.
void ImmediateImage(const char* methodName, Texture2D* texture, int32_t index)
{
    ScriptingObjectRef wrapper = WrapperOf(texture);
    ScriptingMethodCall arguments;
    arguments.AddObject(wrapper.Get());
    arguments.AddInt(index);
    InvokeGameCenterMethod(methodName, arguments);
}
} // namespace

// The number of arguments helps to pick the method, so all of them must be added before this call.
// If the platform class, or a method of that name and count, is not found, the call does nothing
// and reports nothing.
void InvokeGameCenterMethod(const char* methodName, ScriptingMethodCall& arguments)
{
    ScriptingThreadAttachScope attach(GetBridge().domain);
    ScriptingClass platform = PlatformClass();
    if (platform == nullptr)
        return;
    arguments.method = TryFindScriptingMethod(platform, methodName, arguments.count);
    if (arguments.method != nullptr)
        arguments.Invoke();
}

// The method is looked up on the target's own class, so a null target has to be turned away first.
// A method that is not found is skipped in silence.
void InvokeObjectMethod(ScriptingObjectPtr target, const char* methodName, ScriptingMethodCall& arguments)
{
    if (target == nullptr)
        return;
    ScriptingThreadAttachScope attach(GetBridge().domain);
    arguments.target = target;
    arguments.method = TryFindScriptingMethod(GetScriptingObjectClass(target), methodName, arguments.count);
    if (arguments.method != nullptr)
        arguments.Invoke();
}

// GameKit's handler threads may call this while the main thread drains the queue, hence the lock.
// Entries join at the back and leave at the front, so results arrive in the order they were
// queued.
void QueueGameCenterCall(const char* methodName, QueuedArguments arguments)
{
    CallbackQueue& queue = GetCallbackQueue();
    Mutex::AutoUnlock lock(queue.mutex);
    queue.calls.push_back({methodName, std::move(arguments)});
}

// Does nothing when no focus function has been set.
void SetFocus(bool focus)
{
    GameCenterPlayerAccess& access = GetGameCenterPlayerAccess();
    if (access.setPlayerFocus != nullptr)
        access.setPlayerFocus(focus);
}

void PresentOnRoot(const ios::Ref<ios::ViewController>& controller)
{
    GameCenterPlayerAccess& access = GetGameCenterPlayerAccess();
    if (ios::ViewController* root = access.rootViewController != nullptr ? access.rootViewController() : nullptr)
        root->PresentViewController(controller);
}

void DismissOnRoot()
{
    GameCenterPlayerAccess& access = GetGameCenterPlayerAccess();
    if (ios::ViewController* root = access.rootViewController != nullptr ? access.rootViewController() : nullptr)
        root->DismissPresentedViewController();
}

namespace
{
Texture2D* NewCodeTexture(int width, int height)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->Reset();
    texture->AwakeAfterLoad(kAwakeCreatedFromCode);
    texture->InitTexture(width, height, kTexFormatARGB32, 0, 1, -1, nullptr, 0);
    return texture;
}
} // namespace

Texture2D* CreatePlaceholderUserImage()
{
    return NewCodeTexture(kPlaceholderSide, kPlaceholderSide);
}

// The photo goes through PNG: its bytes are copied into a dynamic_array and LoadImageIntoTexture
// decodes them. If InitTexture fails, the decoding is skipped and the texture is returned without
// the photo, not as null.
Texture2D* TextureFromUIImage(const ios::Image& image)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->Reset();
    texture->AwakeAfterLoad(kAwakeCreatedFromCode);
    if (texture->InitTexture(image.Width(), image.Height(), kTexFormatARGB32, 0, 1, -1, nullptr, 0))
    {
        const std::vector<uint8_t>& png = image.PNGRepresentation();
        dynamic_array<uint8_t> data;
        data.assign(png.data(), png.data() + png.size());
        ImageConversion::LoadImageIntoTexture(*texture, data, false);
    }
    return texture;
}

// The photo alone decides: when present it is used even beside an error, and when absent the 76 by
// 76 placeholder stands in, whether or not an error was given.
Texture2D* PhotoTexture(const ios::Ref<ios::Image>& photo, const ios::GKError* error)
{
    if (photo)
        return TextureFromUIImage(*photo);
    (void)error;
    return CreatePlaceholderUserImage();
}

ScriptingObjectRef WrapperOf(Texture2D* texture)
{
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : ScriptingObjectRef();
}

bool GameKitAvailable()
{
    return LoadGameKit();
}

// A null array gives an empty list. For {"a", null, "b"} the result is "a", "", "b", so positions
// still match the managed array.
std::vector<std::string> TextsOf(ScriptingArrayPtr strings)
{
    std::vector<std::string> texts;
    const int32_t count = strings != nullptr ? GetScriptingArrayLength(strings) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingStringPtr text = *reinterpret_cast<ScriptingStringPtr*>(ScriptingArrayElementPtrAddress(strings, i));
        // The converted string is a temporary that lives to the end of this statement, so its
        // c_str() is still valid while push_back copies the characters.
        texts.push_back(text != nullptr ? ScriptingStringToString(text).c_str() : "");
    }
    return texts;
}

// ---- Players ----

namespace
{
using UserCallback = std::function<void()>;
using IsFriend = std::function<bool(const ios::GKPlayer& player)>;

// The index is captured with the request, so photos may arrive in any order. With a single load of
// 3 players running, fetch_add returns 0, 1 and 2, and the test holds at 2 + 1 == 3: that handler
// sets the counter back to 0 for the next load and runs userCallback. The image is sent before the
// count goes up, so a counted photo has already been handed over.
void LoadUserPhoto(const ios::Ref<ios::GKPlayer>& player, bool friends, int32_t index, int32_t total, UserCallback userCallback)
{
    player->LoadPhotoForSize(0,
                             [friends, index, total, userCallback](const ios::Ref<ios::Image>& photo, const ios::GKError* error)
                             {
                                 ScriptingThreadAttachScope attach(GetBridge().domain);
                                 ImmediateImage(friends ? "SetFriendImage" : "SetUserImage", PhotoTexture(photo, error), index);
                                 if (s_CompletedPhotos.fetch_add(1) + 1 == total)
                                 {
                                     s_CompletedPhotos.store(0);
                                     userCallback();
                                 }
                             });
}

// Sends the clear call with the count, then one record per player, each followed by its photo
// request. The callback normally comes from a photo handler, so an empty list, which starts none,
// has to run it directly at the end; it still sends the clear call with 0.
void ProcessUsers(const std::vector<ios::Ref<ios::GKPlayer>>& players, bool friends, UserCallback userCallback, IsFriend isFriend)
{
    ScriptingThreadAttachScope attach(GetBridge().domain);
    const int32_t count = static_cast<int32_t>(players.size());
    ImmediateCount(friends ? "ClearFriends" : "ClearUsers", count);
    for (int32_t i = 0; i < count; ++i)
    {
        const ios::GKPlayer& player = *players[static_cast<size_t>(i)];
        GcUserProfileData record;
        record.userName = NewScriptingStringFromUTF8(player.Alias().c_str());
        record.userID = NewScriptingStringFromUTF8(player.PlayerID().c_str());
        record.isFriend = isFriend(player) ? 1 : 0;
        // The placeholder makes the record complete from the start; the photo's handler sends the
        // final image later.
        record.image = WrapperOf(CreatePlaceholderUserImage());
        ScriptingMethodCall arguments;
        arguments.AddStructByAddress(&record);
        arguments.AddInt(i);
        InvokeGameCenterMethod(friends ? "SetFriends" : "SetUser", arguments);
        // The record has gone over before its photo is requested, so the image for index i cannot
        // arrive ahead of record i, even if the handler runs at once.
        LoadUserPhoto(players[static_cast<size_t>(i)], friends, i, count, userCallback);
    }
    if (count == 0)
        userCallback();
}

// Friendship is matched by player ID, since the two lists come from separate GameKit requests.
// With friends A and B and players B and C, B is marked 1 and C 0. A null friends list leaves the
// set empty, so nobody is marked as a friend.
void ProcessNonFriendUsers(const std::vector<ios::Ref<ios::GKPlayer>>& players, UserCallback userCallback,
                           const std::vector<ios::Ref<ios::GKPlayer>>* friends)
{
    std::set<std::string> friendIDs;
    if (friends != nullptr)
        for (const ios::Ref<ios::GKPlayer>& player : *friends)
            friendIDs.insert(player->PlayerID());
    ProcessUsers(players, false, std::move(userCallback),
                 [friendIDs](const ios::GKPlayer& player) { return friendIDs.count(player.PlayerID()) != 0; });
}

bool AlwaysFriend(const ios::GKPlayer&)
{
    return true;
}

// With no identifiers, an error or no players found, userCallback runs without the clear call, so
// the managed list is not touched. Otherwise the callback is passed on to ProcessUsers.
void LoadUserIds(const std::vector<std::string>& identifiers, bool friends, UserCallback userCallback)
{
    if (identifiers.empty())
    {
        userCallback();
        return;
    }
    ios::GKPlayer::LoadPlayersForIdentifiers(
        identifiers,
        [friends, userCallback](const std::vector<ios::Ref<ios::GKPlayer>>& players, const ios::GKError* error)
        {
            if (players.empty() || error != nullptr)
            {
                userCallback();
                return;
            }
            if (friends)
            {
                ProcessUsers(players, true, userCallback, &AlwaysFriend);
                return;
            }
            ios::GKLocalPlayer* local = ios::GKLocalPlayer::Local();
            // isFriend is part of the record, so the friend list has to be there before any record
            // is sent. If that second request fails, the users are still delivered, marked as
            // non-friends.
            if (local != nullptr && local->RespondsToLoadFriendPlayers())
            {
                local->LoadFriendPlayers(
                    [players, userCallback](const std::vector<ios::Ref<ios::GKPlayer>>& friendPlayers, const ios::GKError* friendError)
                    { ProcessNonFriendUsers(players, userCallback, friendError == nullptr ? &friendPlayers : nullptr); });
                return;
            }
            // Without friend loading, the player object's own IsFriend answer is used.
            ProcessUsers(players, false, userCallback, [](const ios::GKPlayer& player) { return player.IsFriend(); });
        });
}

// Uses player objects where GameKit can load them, else identifiers that LoadUserIds turns into
// players. An error on the first route becomes an empty list, which clears the managed friends; on
// the second, an empty identifier list runs userCallback and clears nothing.
void LoadFriendsOfLocalPlayer(UserCallback userCallback)
{
    ios::GKLocalPlayer* local = ios::GKLocalPlayer::Local();
    if (local == nullptr)
    {
        userCallback();
        return;
    }
    if (local->RespondsToLoadFriendPlayers())
    {
        local->LoadFriendPlayers(
            [userCallback](const std::vector<ios::Ref<ios::GKPlayer>>& players, const ios::GKError* error)
            { ProcessUsers(error == nullptr ? players : std::vector<ios::Ref<ios::GKPlayer>>(), true, userCallback, &AlwaysFriend); });
        return;
    }
    local->LoadFriends([userCallback](const std::vector<std::string>& identifiers, const ios::GKError*)
                       { LoadUserIds(identifiers, true, userCallback); });
}

// hasText is set even without an error, so the managed method gets two arguments, (1, null) on
// success, the same shape that ImmediateAuthenticateResult sends.
void QueueAuthenticateResult(bool success, const ios::GKError* error)
{
    QueuedArguments arguments;
    arguments.number = success ? 1 : 0;
    arguments.hasText = true;
    if (error != nullptr)
        arguments.text = error->localizedDescription;
    QueueGameCenterCall("AuthenticateCallbackWrapper", std::move(arguments));
}

// Can run more than once for a sign-in. A call with a login controller presents it, takes focus
// from the player and returns without a result. A later call without one gives focus back if the
// login had taken it, then reports whether the local player is signed in.
void AuthenticationHandler(const ios::Ref<ios::ViewController>& viewController, const ios::GKError* error)
{
    Bridge& bridge = GetBridge();
    if (viewController)
    {
        PresentOnRoot(viewController);
        bridge.loginShown = true;
        SetFocus(false);
        return;
    }
    if (bridge.loginShown)
    {
        SetFocus(true);
        bridge.loginShown = false;
    }
    ios::GKLocalPlayer* local = ios::GKLocalPlayer::Local();
    if (local != nullptr && local->IsAuthenticated())
    {
        // Success waits for the photo load to end, and the texture's id is stored before the
        // result is queued, so LocalPlayerImage can find the texture once managed code hears of
        // the sign-in. A failed photo still reports success, with the placeholder kept instead.
        local->LoadPhotoForSize(0,
                                [](const ios::Ref<ios::Image>& photo, const ios::GKError* photoError)
                                {
                                    Texture2D* texture = PhotoTexture(photo, photoError);
                                    GetBridge().localPlayerImage = texture != nullptr ? texture->GetInstanceID() : kInstanceIDNone;
                                    QueueAuthenticateResult(true, nullptr);
                                });
        return;
    }
    QueueAuthenticateResult(false, error);
}

void ImmediateAuthenticateResult(int32_t result, const char* error)
{
    ScriptingMethodCall arguments;
    arguments.AddInt(result);
    arguments.AddStringUTF8(error);
    InvokeGameCenterMethod("AuthenticateCallbackWrapper", arguments);
}

bool LocalPlayerAuthenticated()
{
    ios::GKLocalPlayer* local = LoadGameKit() ? ios::GKLocalPlayer::Local() : nullptr;
    return local != nullptr && local->IsAuthenticated();
}

ios::GKLocalPlayer* LocalPlayer()
{
    return LoadGameKit() ? ios::GKLocalPlayer::Local() : nullptr;
}
} // namespace

// Two cases are answered before this returns: no local player gives 0 with a message, and a player
// already signed in gives 1 without a new photo load. Otherwise the result comes later, through
// AuthenticationHandler and the queue.
void Authenticate()
{
    ios::GKLocalPlayer* local = LocalPlayer();
    if (local == nullptr)
    {
        ImmediateAuthenticateResult(0, "GameCenter is not supported");
        return;
    }
    if (local->IsAuthenticated())
    {
        ImmediateAuthenticateResult(1, nullptr);
        return;
    }
    local->SetAuthenticateHandler(&AuthenticationHandler);
}

bool IsAuthenticated()
{
    return LocalPlayerAuthenticated();
}

std::string LocalPlayerName()
{
    ios::GKLocalPlayer* local = LocalPlayer();
    return local != nullptr ? std::string(local->Alias().c_str()) : std::string();
}

std::string LocalPlayerID()
{
    ios::GKLocalPlayer* local = LocalPlayer();
    return local != nullptr ? std::string(local->PlayerID().c_str()) : std::string();
}

bool IsLocalPlayerUnderage()
{
    ios::GKLocalPlayer* local = LocalPlayer();
    return local != nullptr && local->IsUnderage();
}

// If the kept texture is gone, the lookup gives null, dynamic_cast passes the null on, and a
// placeholder is made. Its id replaces the old one, so a signed-in player gets that same
// placeholder on the next call, while a signed-out one gets a new texture with each call.
Texture2D* LocalPlayerImage()
{
    Bridge& bridge = GetBridge();
    if (LocalPlayerAuthenticated())
        if (Texture2D* kept = dynamic_cast<Texture2D*>(InstanceIDToObjectIfLoaded(bridge.localPlayerImage)))
            return kept;
    Texture2D* placeholder = CreatePlaceholderUserImage();
    bridge.localPlayerImage = placeholder != nullptr ? placeholder->GetInstanceID() : kInstanceIDNone;
    return placeholder;
}

void LoadFriends(ScriptingObjectPtr callback)
{
    Callback held = HoldCallback(callback);
    LoadFriendsOfLocalPlayer(
        [held]()
        {
            QueuedArguments arguments;
            arguments.callback = held;
            // Always 1: LoadFriendsOfLocalPlayer passes no error on, so managed code gets the same
            // number after a failed load.
            arguments.number = 1;
            QueueGameCenterCall("TriggerFriendsCallbackWrapper", std::move(arguments));
        });
}

void LoadUsers(ScriptingArrayPtr userIDs, ScriptingObjectPtr callback)
{
    // The identifiers are copied into native strings first, so the lookup does not depend on the
    // managed array while it runs.
    const std::vector<std::string> identifiers = TextsOf(userIDs);
    Callback held = HoldCallback(callback);
    LoadUserIds(identifiers, false,
                [held]()
                {
                    QueuedArguments arguments;
                    arguments.callback = held;
                    QueueGameCenterCall("TriggerUsersCallbackWrapper", std::move(arguments));
                });
}
} // namespace gamecenter

// Delivers the oldest entry, so three queued results take three calls. Arguments go in the order
// callback, number, text, and absent ones are left out: a users result passes (callback), a
// friends result (callback, 1), a failed sign-in (0, description).
void ExecuteGameCenterCallbacks()
{
    gamecenter::CallbackQueue& queue = gamecenter::GetCallbackQueue();
    Mutex::AutoUnlock lock(queue.mutex);
    if (queue.calls.empty())
        return;
    gamecenter::QueuedGameCenterCall& call = queue.calls.front();
    {
        ScriptingMethodCall arguments;
        // This tests the holder, not the managed object. HoldCallback makes a holder even for a
        // null callback, so the argument count, and with it the method found, stays the same.
        if (call.arguments.callback)
            arguments.AddObject(call.arguments.callback->Get());
        if (call.arguments.number)
            arguments.AddInt(*call.arguments.number);
        // hasText decides whether the argument exists and text what it holds, so a missing text is
        // passed as null and not left out.
        if (call.arguments.hasText)
            arguments.AddStringUTF8(call.arguments.text ? call.arguments.text->c_str() : nullptr);
        gamecenter::InvokeGameCenterMethod(call.methodName, arguments);
    }
    call.arguments.callback.reset();
    queue.calls.pop_front();
}

// The managed domain in the bridge is left as it is. Clearing the queue drops undelivered results
// together with their hold on the callbacks.
void ResetGameCenterForTests()
{
    gamecenter::s_GameKitAvailable.reset();
    gamecenter::GetBridge().localPlayerImage = kInstanceIDNone;
    gamecenter::GetBridge().loginShown = false;
    gamecenter::s_CompletedPhotos.store(0);
    gamecenter::ResetAchievementState();
    gamecenter::CallbackQueue& queue = gamecenter::GetCallbackQueue();
    Mutex::AutoUnlock lock(queue.mutex);
    queue.calls.clear();
}

size_t QueuedGameCenterCallCount()
{
    gamecenter::CallbackQueue& queue = gamecenter::GetCallbackQueue();
    Mutex::AutoUnlock lock(queue.mutex);
    return queue.calls.size();
}

void RegisterGameCenterModule(ModuleRegistration& registration)
{
    // This is what drains the queue: without the registration, queued results would wait there
    // undelivered.
    registration.JoinPlayerLoopSystem("PostLateUpdate/ExecuteGameCenterCallbacks", &ExecuteGameCenterCallbacks);
}
