/*
 * Shows an alert and sees that it gets answered. Showing it makes it the current alert; unless a
 * window presents alerts, it is also printed and a countdown on the main run loop ends by taking
 * action 0. The countdown and a direct answer both go through TakeAction, where the showing flag
 * decides that only the first one counts.
 */
#include "Host/iOS/AlertController.h"

#include <cstdio>

#include "Host/iOS/RunLoop.h"

namespace ios
{

namespace
{
Ref<AlertController> s_CurrentAlert;
bool s_WindowPresentsAlerts = false;
int s_HeadlessAlertDelay = 1;
} // namespace

void AlertController::AddAction(std::string title, std::function<void()> handler)
{
    m_Actions.push_back(Action{std::move(title), std::move(handler)});
}

void AlertController::Show(ViewController* over)
{
    m_Presenter = over;
    if (over != nullptr)
        over->PresentViewController(Ref<ViewController>(this));
    m_Showing = true;
    s_CurrentAlert = this;
    if (s_WindowPresentsAlerts)
        return;
    std::fprintf(stderr, "%s\n%s\n", m_Title.c_str(), m_Message.c_str());
    std::fflush(stderr);
    TakeFirstActionAfter(s_HeadlessAlertDelay);
}

void AlertController::TakeFirstActionAfter(int passes)
{
    Ref<AlertController> alert(this);
    // The block holds a reference, so the alert outlives its caller. With 3 passes it queues
    // itself again with 2, then 1, then answers.
    RunLoop::Main().DispatchMainAsync([alert, passes] {
        if (!alert->m_Showing)
            return;
        if (passes > 1)
            alert->TakeFirstActionAfter(passes - 1);
        else
            alert->TakeAction(0);
    });
}

bool AlertController::TakeAction(size_t index)
{
    if (!m_Showing || index >= m_Actions.size())
        return false;
    // Cleared before the handler runs, so a handler may show this same alert again.
    m_Showing = false;
    Ref<AlertController> keep(this);
    if (m_Presenter && m_Presenter->PresentedViewController() == this)
        m_Presenter->DismissPresentedViewController();
    m_Presenter = nullptr;
    if (s_CurrentAlert.Get() == this)
        s_CurrentAlert = nullptr;
    if (m_Actions[index].handler)
        m_Actions[index].handler();
    return true;
}

AlertController* AlertController::Current()
{
    return s_CurrentAlert.Get();
}

void AlertController::SetWindowPresenter(bool present)
{
    s_WindowPresentsAlerts = present;
}

void AlertController::SetHeadlessDelayForTesting(int passes)
{
    s_HeadlessAlertDelay = passes > 0 ? passes : 1;
}

} // namespace ios
