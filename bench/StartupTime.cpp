// How long programs take from being started to showing their first window on the X server
// named by DISPLAY. The programs are started in turn, round after round, so a machine that
// slows down or speeds up during the measurement weighs on all of them alike. Prints one line
// per program: the median and the fastest of RUNS starts, in milliseconds.
// Usage: bench_startup_time RUNS COMMAND [COMMAND...]
//   where each COMMAND is one argument: a program and its arguments separated by blanks.
#include "bench/CommandWords.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double startOnce(Display *display, const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True); // forget anything that happened before
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
                return ms;
            }
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "bench_startup_time: %s ended without showing a window\n",
                         argv[0]);
            std::exit(1);
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
            std::fprintf(stderr, "bench_startup_time: %s showed no window in 30 s\n", argv[0]);
            kill(child, SIGKILL);
            std::exit(1);
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 5);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup_time RUNS COMMAND [COMMAND...]\n");
        return 64;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup_time: no X display\n");
        return 1;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<std::vector<std::string>> commands;
    for (int i = 2; i < argc; ++i)
        commands.push_back(commandWords(argv[i]));
    std::vector<std::vector<double>> times(commands.size());
    for (const auto &command : commands)
        startOnce(display, command); // warm the file cache
    for (int round = 0; round < runs; ++round)
        for (std::size_t i = 0; i < commands.size(); ++i)
            times[i].push_back(startOnce(display, commands[i]));
    for (std::vector<double> &list : times) {
        std::sort(list.begin(), list.end());
        std::printf("%.1f %.1f\n", list[list.size() / 2], list.front());
    }
    XCloseDisplay(display);
    return 0;
}
