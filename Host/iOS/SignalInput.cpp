/*
 * Turns SIGINT and SIGTERM into a call of Application::Terminate outside the signal handler. The
 * handler stores the signal number and writes a byte to a pipe, which wakes a run loop waiting on
 * WaitDescriptor; Poll then empties the pipe, clears the number and terminates the shared
 * application, if there is one. This state is file-wide because a signal handler is given no
 * object.
 */
#include "Host/iOS/SignalInput.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "Host/iOS/Application.h"

namespace ios
{

namespace
{
volatile std::sig_atomic_t g_TerminateSignal = 0;
struct sigaction g_PreviousInterrupt;
struct sigaction g_PreviousTerminate;
bool g_SignalsInstalled = false;

// Written by the handler, so that a run loop asleep on it wakes; both ends
// non-blocking (a full pipe already wakes it). Made once, kept for the process.
int g_SignalPipe[2] = {-1, -1};

void RecordTerminateSignal(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    g_TerminateSignal = signal;
    if (g_SignalPipe[1] >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(g_SignalPipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void DrainSignalPipe()
{
    char bytes[64];
    while (g_SignalPipe[0] >= 0 && read(g_SignalPipe[0], bytes, sizeof(bytes)) > 0)
    {
    }
}
} // namespace

void SignalInput::Install()
{
    // A second pass would save our own handler as the previous one, and Uninstall could no longer
    // restore the real one.
    if (g_SignalsInstalled)
        return;
    g_TerminateSignal = 0;
    // Without a pipe the flag still works; only the wake-up is lost.
    if (g_SignalPipe[0] < 0 && pipe2(g_SignalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        g_SignalPipe[0] = g_SignalPipe[1] = -1;
    DrainSignalPipe();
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

int SignalInput::WaitDescriptor() const
{
    return g_SignalPipe[0];
}

bool SignalInput::Poll(double)
{
    // Drained before the flag is read: the other way round, the byte of a signal arriving in
    // between would be swallowed and the loop could sleep on it.
    DrainSignalPipe();
    if (g_TerminateSignal == 0)
        return false;
    g_TerminateSignal = 0;
    if (Application* application = Application::Shared())
        application->Terminate();
    return true;
}

} // namespace ios
