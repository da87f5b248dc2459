#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Host/iOS/ViewController.h"

namespace ios
{

// A modal alert: a title, a message and buttons (actions). Shown over a
// controller, it stays until one of its actions is taken, which dismisses it
// and runs that action's handler. Headless, the title and the message go to
// standard error and the first action is taken on a later run-loop pass (the
// next one unless SetHeadlessDelayForTesting says more); in a window the
// message shows in the window's title and Return or a click takes the first
// action. Main thread.
class AlertController : public ViewController
{
public:
    AlertController(std::string title, std::string message) : m_Title(std::move(title)), m_Message(std::move(message)) {}

    const std::string& Title() const { return m_Title; }
    const std::string& Message() const { return m_Message; }
    void AddAction(std::string title, std::function<void()> handler);
    size_t ActionCount() const { return m_Actions.size(); }
    const std::string& ActionTitle(size_t index) const { return m_Actions.at(index).title; }

    // Presents the alert over the controller (null: over nothing, still shown).
    void Show(ViewController* over);
    // Takes the action (dismisses, then runs its handler); false when the
    // alert is not showing or has no such action.
    bool TakeAction(size_t index);
    bool IsShowing() const { return m_Showing; }

    // The alert showing now (the last shown), or null.
    static AlertController* Current();
    // A window takes alerts from now on (true) or no longer (false).
    static void SetWindowPresenter(bool present);
    // Headless alerts take their first action after this many run-loop passes
    // (1 by default; tests).
    static void SetHeadlessDelayForTesting(int passes);

private:
    struct Action
    {
        std::string title;
        std::function<void()> handler;
    };
    void TakeFirstActionAfter(int passes);

    std::string m_Title;
    std::string m_Message;
    std::vector<Action> m_Actions;
    Ref<ViewController> m_Presenter;
    bool m_Showing = false;
};

} // namespace ios
