#pragma once

#include "Runtime/Utilities/Seam.h"

// The screen manager as the player uses it: blocking flags, cursor permission
// and lock, display selection, stereo output, the pointer and a pending
// resolution. The platform layer installs a factory; InitializeEngine creates
// the global screen manager through it and CleanupEngine destroys it. Without
// a factory there is no screen manager and the player skips these steps.
//
// Threads: main thread only.

enum ScreenBlockingFlag
{
    kScreenBlockedByPause = 1 << 1,
    kScreenBlockedByFocusLost = 1 << 4,
};

class IPlayerScreenManager
{
public:
    virtual ~IPlayerScreenManager() = default;

    // The flags from which the manager derives its effective cursor lock.
    virtual void SetBlockingFlag(int flag, bool set) = 0;
    virtual int GetBlockingFlags() const = 0;
    virtual void SetAllowCursorLock(bool allow) = 0;
    virtual void SetRequestedCursorLock(int lockMode) = 0;

    virtual void SelectDisplay(int displayIndex) = 0;
    virtual bool IsStereoscopic() const = 0;
    virtual void ProcessPointer() = 0;
    virtual void ApplyPendingResolution() = 0;
};

using ScreenManagerFactory = IPlayerScreenManager* (*)();
using ScreenManagerDestroyer = void (*)(IPlayerScreenManager* screenManager);
// The player's screen manager's maker and its destroyer (null maker: no
// screen manager is created).
struct PlayerScreenManagerServices
{
    ScreenManagerFactory create = nullptr;
    ScreenManagerDestroyer destroy = nullptr;
};
VELTO_SEAM(PlayerScreenManagerServices, GetPlayerScreenManagerServices, "")

// Engine initialisation's and clean-up's steps; creating twice keeps the first.
void CreateScreenManager();
void DestroyScreenManager();

namespace player_screen_detail
{
// Set by CreateScreenManager and DestroyScreenManager only.
extern IPlayerScreenManager* g_ScreenManager;
} // namespace player_screen_detail

// Null when there is none. Inline: a camera's screen-point conversion asks
// on every call.
inline IPlayerScreenManager* GetPlayerScreenManager()
{
    return player_screen_detail::g_ScreenManager;
}
