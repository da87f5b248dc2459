#pragma once

// Runs a command on a virtual X server of its own. The server picks a free
// display number itself (-displayfd) and writes it once it takes clients, so
// windowed tests that run side by side never share one or race for one, as
// numbers probed from the servers' lock files do (two servers started on one
// probed number: the second fails, and its command meets the first server,
// whose access it is refused).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace virtual_display
{
// `std::system`'s status of `environment DISPLAY=:N command` (`environment`
// is an `env …` prefix or empty), or -1 when no server took clients within a
// minute. `screen` is Xvfb's "WxHxD".
inline int Run(const std::string& screen, const std::string& environment, const std::string& command)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end goes first: it may be descriptor 3 itself.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string screenArgument = screen;
    char program[] = "Xvfb";
    char displayFd[] = "-displayfd";
    char three[] = "3";
    char screenFlag[] = "-screen";
    char zero[] = "0";
    char noListen[] = "-nolisten";
    char tcp[] = "tcp";
    // Without -noreset the server resets each time its last client leaves,
    // closing its sockets meanwhile: a test's `xdotool search` polling for
    // the window, or the windowing library's own probe connection, leaving
    // just before the player connects made the player's connection fail
    // ("x11 not available") and the player run without a window.
    char noReset[] = "-noreset";
    char* arguments[] = {program, displayFd, three, screenFlag, zero, screenArgument.data(), noListen, tcp, noReset, nullptr};
    pid_t server = -1;
    const int spawned = posix_spawnp(&server, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0)
    {
        ::close(fds[0]);
        return -1;
    }
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
    {
        pollfd ready{fds[0], POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        char bytes[16];
        const ssize_t read = ::read(fds[0], bytes, sizeof(bytes));
        if (read <= 0)
            break;
        number.append(bytes, static_cast<size_t>(read));
    }
    ::close(fds[0]);
    int status = -1;
    const size_t end = number.find('\n');
    if (end != std::string::npos)
        status = std::system((environment + " DISPLAY=:" + number.substr(0, end) + " " + command).c_str());
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return status;
}
} // namespace virtual_display
