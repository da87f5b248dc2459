/*
 * Keeps the process's one screen manager and the platform-neutral half of its behaviour.
 * Resolution requests wait in fields where -1 means unset until ApplyRequestedResolution hands
 * them to the platform's hook. Cursor lock requests and suppression bits meet in UpdateCursorLock,
 * which calls its hook only when the outcome changes. Create picks the platform's form or the
 * host's, and together with AnnounceSize and Destroy renews the stamp by which a remembered size
 * is judged. The player reaches the manager through a stateless view, made after the manager and
 * deleted before it.
 */
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
// The size announced last and the stamps handed out so far.
ScreenSize s_AnnouncedSize{0, 0};
// Not reset by Destroy, so a stamp from an earlier manager cannot equal one issued to a later
// manager.
uint64_t s_SizeStampsIssued = 0;

// The screen of a host without the device shell's own screen form.
class HostScreenManager final : public ScreenManager
{
public:
    int GetWidth() override { return QuerySize().width; }
    int GetHeight() override { return QuerySize().height; }
    // Overrides the base so that width and height come from one query; the base would run it
    // twice.
    ScreenSize GetSize() override { return QuerySize(); }

private:
    static ScreenSize QuerySize()
    {
        int width = 0;
        int height = 0;
        // Looked up on each call, so a query installed after the manager was made takes effect at
        // once.
        const MainDisplaySizeQuery query = GetScreenManagerServices().mainDisplaySize;
        if (query == nullptr || !query(&width, &height))
            return ScreenSize{0, 0};
        return ScreenSize{width, height};
    }
};
} // namespace

uint64_t ScreenManager::s_ResizeCount = 0;
uint64_t ScreenManager::s_SizeStamp = 0;

ScreenManager::ScreenManager() = default;

void ScreenManager::RenewSizeStamp()
{
    // The increment comes first, so issued stamps start at 1 and 0 stays free to mean that no size
    // may be remembered.
    s_SizeStamp = s_ScreenManager != nullptr && s_ScreenManager->AnnouncesResizes() ? ++s_SizeStampsIssued : 0;
}

void ScreenManager::AnnounceSize(ScreenSize size)
{
    // Both sides must match to be ignored: going from 600 x 800 to 800 x 600 counts as a resize.
    if (size.width == s_AnnouncedSize.width && size.height == s_AnnouncedSize.height)
        return;
    s_AnnouncedSize = size;
    ++s_ResizeCount;
    RenewSizeStamp();
}

ScreenManager::~ScreenManager()
{
    // Goes through the id check because the texture may already have been destroyed, and deleting
    // it again through the stale pointer would be a double delete.
    if (LowerResBlitTexture* texture = LiveLowerResBlitTexture())
        Object::DeleteInstance(texture);
}

LowerResBlitTexture* ScreenManager::LiveLowerResBlitTexture() const
{
    // The stored pointer is only compared, not followed, until the registry confirms that the id
    // still names that same object.
    if (m_LowerResBlitTexture == nullptr || InstanceIDToObjectIfLoaded(m_LowerResBlitTextureID) != m_LowerResBlitTexture)
        return nullptr;
    return m_LowerResBlitTexture;
}

void ScreenManager::RequestResolution(int width, int height, int fullScreenMode, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreenMode = fullScreenMode;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyRequestedResolution()
{
    // Tested before anything is cleared, so a request made while changes are barred stays pending
    // for a later call.
    if (!CanChangeResolution())
        return false;
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreenMode == -1 && m_RequestedRefreshRate == -1)
        return false;
    // The gaps are filled from the current state: a lone refresh rate of 60 on an 800 x 600 screen
    // gives 800, 600, the current mode and 60. That mode may itself be -1.
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const int mode = m_RequestedFullScreenMode != -1 ? m_RequestedFullScreenMode : GetFullScreenMode();
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : 0;
    SetResolutionImmediate(width, height, mode, refreshRate);
    // Cleared whatever the hook answered, so true means that a request was handed over, not that
    // the platform carried it out.
    m_RequestedWidth = -1;
    m_RequestedHeight = -1;
    m_RequestedFullScreenMode = -1;
    m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int width, int height, int fullScreenMode, int refreshRate)
{
    (void)width;
    (void)height;
    (void)fullScreenMode;
    (void)refreshRate;
    return false;
}

ScreenResolution ScreenManager::GetCurrentResolution()
{
    const ScreenSize size = GetSize();
    return ScreenResolution{size.width, size.height, 0};
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    // An override of ApplyCursorVisibility can write this byte; saving and restoring it keeps the
    // pointer's crossing of the window edge from changing it.
    const uint8_t firstState = m_StateBytes[0];
    m_CursorInsideWindow = inside ? 1 : 0;
    // Looks at the requested lock, not the applied one, so request 1 hides the cursor even while
    // suppression holds the applied lock at 0.
    ApplyCursorVisibility(AllowsCursorState(inside) && m_RequestedCursorLock != 1);
    m_StateBytes[0] = firstState;
}

Rectf ScreenManager::GetSafeArea()
{
    return Rectf(0.0f, 0.0f, static_cast<float>(GetWidth()), static_cast<float>(GetHeight()));
}

void ScreenManager::ReapplyResolution()
{
    // All arguments are worked out before the fields are overwritten. The refresh rate ends as 0
    // at the least defined, not -1, so the next ApplyRequestedResolution finds something to apply
    // even when the mode is -1.
    RequestResolution(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(), m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                      m_RequestedFullScreenMode != -1 ? m_RequestedFullScreenMode : GetFullScreenMode(),
                      m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : 0);
}

bool ScreenManager::IsFullScreen()
{
    const int mode = GetFullScreenMode();
    // The default mode -1 counts as full screen; -2 and 3 are the nearest values that do not.
    return mode >= -1 && mode <= 2;
}

void ScreenManager::SetAllowedOrientation(int bit, bool allowed)
{
    if (allowed)
        m_AllowedOrientations |= bit;
    else
        m_AllowedOrientations &= ~bit;
}

void ScreenManager::SetRequestedCursorLock(int mode)
{
    m_RequestedCursorLock = mode;
    UpdateCursorLock();
}

void ScreenManager::SetCursorLockSuppressed(bool release, int flags)
{
    if (release)
        m_CursorLockSuppressionFlags &= ~flags;
    else
        m_CursorLockSuppressionFlags |= flags;
    UpdateCursorLock();
}

void ScreenManager::UpdateCursorLock()
{
    const bool suppressed = m_CursorLockSuppressionFlags != 0;
    int effective;
    if (IsCursorLockForbidden())
    {
        // While locking is forbidden, an unsuppressed request for a lock leaves the applied mode
        // as it is. Releasing still goes through: a request of 0 or any suppression bit leads to
        // mode 0.
        if (!suppressed && m_RequestedCursorLock != 0)
            return;
        effective = 0;
    }
    else
        effective = suppressed ? 0 : m_RequestedCursorLock;
    if (effective == m_AppliedCursorLock)
        return;
    // Stored before the hook runs, so an override that reads the applied lock sees the new mode.
    m_AppliedCursorLock = effective;
    ApplyCursorLock(effective);
}

void ScreenManager::UpdateCursorInsideWindow()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    const Vector2f position = input->GetMousePosition();
    // The far edges are outside: at width 800, x = 799.5 is inside and x = 800 is not. A 0 x 0
    // screen therefore contains no position.
    SetCursorInsideWindow(position.x >= 0.0f && position.y >= 0.0f && position.x < static_cast<float>(GetWidth()) &&
                          position.y < static_cast<float>(GetHeight()));
}

ScreenSize ScreenManager::GetDisplaySize(int displayIndex)
{
    if (displayIndex == 0)
        return ScreenSize{GetWidth(), GetHeight()};
    return ScreenSize{0, 0};
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    if (LiveLowerResBlitTexture() == nullptr)
    {
        m_LowerResBlitTexture = CreateObjectFromCode<LowerResBlitTexture>();
        // Pointer and id must be replaced together, since LiveLowerResBlitTexture trusts the
        // pointer only while both agree.
        m_LowerResBlitTextureID = m_LowerResBlitTexture->GetInstanceID();
        m_LowerResBlitTexture->Reset();
        m_LowerResBlitTexture->AwakeAfterLoad(kAwakeCreatedFromCode);
        m_LowerResBlitTexture->SetHideFlags(kHideFlagsHiddenObject);
    }
    return m_LowerResBlitTexture;
}

void ScreenManager::ApplyOrientationSettings(const PlayerSettings* settings)
{
    if (settings == nullptr)
        return;
    // Each bit is set or cleared, so a repeated call replaces the earlier answers. The settings
    // list right before left, while the bits run the other way: index 2 drives bit 8 and index 3
    // bit 4.
    SetAllowedOrientation(kAllowPortrait, settings->IsOrientationAllowed(0));
    SetAllowedOrientation(kAllowPortraitUpsideDown, settings->IsOrientationAllowed(1));
    SetAllowedOrientation(kAllowLandscapeRight, settings->IsOrientationAllowed(2));
    SetAllowedOrientation(kAllowLandscapeLeft, settings->IsOrientationAllowed(3));
}

void ScreenManager::ApplyDefaultOrientation(int defaultOrientation)
{
    switch (defaultOrientation)
    {
        case 0:
            RequestOrientation(kPortrait);
            break;
        case 1:
            RequestOrientation(kPortraitUpsideDown);
            break;
        case 2:
            RequestOrientation(kLandscapeRight);
            break;
        case 3:
            RequestOrientation(kLandscapeLeft);
            break;
        default:
            break;
    }
}

void ScreenManager::Create()
{
    if (s_ScreenManager != nullptr)
        return;
    const PlatformScreenManagerMaker maker = GetScreenManagerServices().makePlatformScreenManager;
    s_ScreenManager = maker != nullptr ? maker() : new HostScreenManager();
    // The new form's size may be any: what was memoised before is dropped.
    if (s_ScreenManager->AnnouncesResizes())
        s_AnnouncedSize = s_ScreenManager->GetSize();
    // Runs after the pointer is set because the stamp depends on what the new form answers from
    // AnnouncesResizes.
    RenewSizeStamp();
}

void ScreenManager::Destroy()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
    // Must follow the reset to null: RenewSizeStamp calls into the manager when the pointer is
    // set, and by now that object is gone.
    RenewSizeStamp();
}

ScreenManager* GetScreenManager()
{
    return s_ScreenManager;
}

void ResetScreenCameraAspects()
{
    if (const ScreenCameraAspectReset reset = GetScreenManagerServices().resetCameraAspects)
        reset();
}

namespace
{
// The player's calls in the screen manager's terms. The manager has one
// display and no stereo output; the player's cursor-lock permission has no
// counterpart in it.
class PlayerScreenManagerView final : public IPlayerScreenManager
{
public:
    // The two interfaces have opposite senses: setting a flag here means release = false there,
    // hence the negation. These forwarding calls follow GetScreenManager without a null check, so
    // the view may be used only while the manager exists.
    void SetBlockingFlag(int flag, bool set) override { GetScreenManager()->SetCursorLockSuppressed(!set, flag); }
    int GetBlockingFlags() const override { return GetScreenManager()->GetCursorLockSuppressedFlags(); }
    void SetAllowCursorLock(bool allow) override { (void)allow; }
    void SetRequestedCursorLock(int lockMode) override { GetScreenManager()->SetRequestedCursorLock(lockMode); }
    void SelectDisplay(int displayIndex) override { (void)displayIndex; }
    bool IsStereoscopic() const override { return false; }
    void ProcessPointer() override { GetScreenManager()->UpdateCursorInsideWindow(); }
    void ApplyPendingResolution() override { GetScreenManager()->ApplyRequestedResolution(); }
};

IPlayerScreenManager* CreatePlayerScreenManagerView()
{
    // The manager comes first because the view relies on it; Create does nothing when one already
    // exists.
    ScreenManager::Create();
    return new PlayerScreenManagerView();
}

void DestroyPlayerScreenManagerView(IPlayerScreenManager* view)
{
    delete view;
    ScreenManager::Destroy();
}
} // namespace

void InstallPlayerScreenManager()
{
    // Only stores the two functions; no manager is made until the player calls create.
    PlayerScreenManagerServices& services = GetPlayerScreenManagerServices();
    services.create = &CreatePlayerScreenManagerView;
    services.destroy = &DestroyPlayerScreenManagerView;
}

void RegisterScreenManagerModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallPlayerScreenManager);
}
