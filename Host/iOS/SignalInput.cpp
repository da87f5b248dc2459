#include "Host/iOS/SignalInput.h"

#include <csignal>

#include "Host/iOS/Application.h"

namespace ios
{

namespace
{
volatile std::sig_atomic_t g_TerminateSignal = 0;
struct sigaction g_PreviousInterrupt;
struct sigaction g_PreviousTerminate;
bool g_SignalsInstalled = false;

void RecordTerminateSignal(int signal)
{
    g_TerminateSignal = signal;
}
} // namespace

void SignalInput::Install()
{
    if (g_SignalsInstalled)
        return;
    g_TerminateSignal = 0;
    struct sigaction action = {};
    action.sa_handler = &RecordTerminateSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_PreviousInterrupt);
    sigaction(SIGTERM, &action, &g_PreviousTerminate);
    g_SignalsInstalled = true;
}

void SignalInput::Uninstall()
{
    if (!g_SignalsInstalled)
        return;
    sigaction(SIGINT, &g_PreviousInterrupt, nullptr);
    sigaction(SIGTERM, &g_PreviousTerminate, nullptr);
    g_SignalsInstalled = false;
}

bool SignalInput::Poll(double)
{
    if (g_TerminateSignal == 0)
        return false;
    g_TerminateSignal = 0;
    if (Application* application = Application::Shared())
        application->Terminate();
    return true;
}

} // namespace ios
