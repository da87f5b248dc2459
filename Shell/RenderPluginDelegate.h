#pragma once

#include <vector>

#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/Object.h"

struct VeltoDisplaySurfaceBase;
struct RenderingSurfaceParams;

// A native rendering plug-in's view of the main display and of the app's
// lifecycle. The messages other than MainDisplayInited are optional: a
// delegate answers those named in its "answers" set, and only those reach
// it. MainDisplayInited makes it observe the lifecycle notifications it
// answers; a destroyed delegate removes its observers. Messages come on
// their caller's thread (OnFrameResolved on the render thread when
// rendering is threaded).
class RenderPluginDelegate : public ios::Object
{
public:
    enum Message : unsigned
    {
        kDidFinishLaunching = 1u << 0,
        kDidBecomeActive = 1u << 1,
        kWillResignActive = 1u << 2,
        kDidEnterBackground = 1u << 3,
        kWillEnterForeground = 1u << 4,
        kWillTerminate = 1u << 5,
        kOnBeforeMainDisplaySurfaceRecreate = 1u << 6,
        kOnAfterMainDisplaySurfaceRecreate = 1u << 7,
        kOnFrameResolved = 1u << 8,
        kAllMessages = (1u << 9) - 1,
    };

    explicit RenderPluginDelegate(unsigned answers = 0) : m_Answers(answers) {}
    ~RenderPluginDelegate() override;

    bool Answers(Message message) const { return (m_Answers & message) != 0; }

    virtual void MainDisplayInited(VeltoDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) { (void)params; }
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
    virtual void DidFinishLaunching(const ios::Notification& notification) { (void)notification; }
    virtual void DidBecomeActive(const ios::Notification& notification) { (void)notification; }
    virtual void WillResignActive(const ios::Notification& notification) { (void)notification; }
    virtual void DidEnterBackground(const ios::Notification& notification) { (void)notification; }
    virtual void WillEnterForeground(const ios::Notification& notification) { (void)notification; }
    virtual void WillTerminate(const ios::Notification& notification) { (void)notification; }

    VeltoDisplaySurfaceBase* MainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    unsigned m_Answers;
    VeltoDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

// Hands every message to each delegate of its array that answers it, in
// array order (it answers every message itself).
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    RenderPluginArrayDelegate() : RenderPluginDelegate(kAllMessages) {}

    const std::vector<ios::Ref<RenderPluginDelegate>>& DelegateArray() const { return m_DelegateArray; }
    void SetDelegateArray(std::vector<ios::Ref<RenderPluginDelegate>> delegates) { m_DelegateArray = std::move(delegates); }

    void MainDisplayInited(VeltoDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidFinishLaunching(const ios::Notification& notification) override;
    void DidBecomeActive(const ios::Notification& notification) override;
    void WillResignActive(const ios::Notification& notification) override;
    void DidEnterBackground(const ios::Notification& notification) override;
    void WillEnterForeground(const ios::Notification& notification) override;
    void WillTerminate(const ios::Notification& notification) override;

private:
    template <class Send> void SendToAnswering(Message message, Send send);

    std::vector<ios::Ref<RenderPluginDelegate>> m_DelegateArray;
};

// The app controller's delegate (null: every message reaches nothing).
RenderPluginDelegate* ShellRenderDelegate();

// Opens the URL in another app on a later pass of the main queue when the
// platform can open it; a URL it cannot open, or text that is no URL, does
// nothing. Any thread.
void ShellOpenURL(const char* url);

// The shell's open-URL function as the app's scripts reach it, a plain
// function of the executable: the same as ShellOpenURL (empty options, no
// completion). The app's code takes the text as never null.
extern "C" void OpenUrlNative(const char* url);
