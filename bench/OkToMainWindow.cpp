// How long programs take from OK on their port dialog to their main window shown, on the X
// server named by DISPLAY. Each command is started in turn, round after round (so a machine
// that slows down or speeds up weighs on all of them alike); once its first window (the port
// dialog) has been up for half a second, a click (XTest) lands at X Y of that window, and the
// time runs from the click to the next top-level window mapped. The program is then asked to
// end (SIGTERM, so that it cleans up after itself); what it prints is thrown away. Prints one
// line per command: the median and the fastest of RUNS, in milliseconds.
// Usage: bench_ok_to_main_window RUNS X Y COMMAND [COMMAND...]
//   where each COMMAND is one argument: a program and its arguments separated by blanks.
#include "bench/CommandWords.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void giveUp(const char *what, const std::string &program, pid_t child)
{
    std::fprintf(stderr, "bench_ok_to_main_window: %s: %s\n", program.c_str(), what);
    if (child > 0)
        kill(child, SIGKILL);
    std::exit(1);
}

// The next top-level window mapped other than `except`, waiting at most until `deadline`;
// None once it has passed. Runs the X connection meanwhile.
Window nextMapped(Display *display, Window except, Clock::time_point deadline, pid_t child,
                  const std::string &program)
{
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                event.xmap.window != except)
                return event.xmap.window;
        }
        if (waitpid(child, nullptr, WNOHANG) == child)
            giveUp("ended before its window showed", program, -1);
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return None;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1,
             int(std::min<long long>(
                 5, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1)));
    }
}

void end(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

double okOnce(Display *display, const std::vector<std::string> &command, int x, int y)
{
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True); // forget anything that happened before
    const pid_t child = fork();
    if (child == 0) {
        const int none = open("/dev/null", O_RDWR);
        dup2(none, STDOUT_FILENO);
        dup2(none, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    const Window dialog =
        nextMapped(display, None, Clock::now() + std::chrono::seconds(30), child, command[0]);
    if (dialog == None)
        giveUp("showed no window in 30 s", command[0], child);
    // Let the dialog settle (its first activation, the main window built behind it).
    if (nextMapped(display, dialog, Clock::now() + std::chrono::milliseconds(500), child,
                   command[0]) != None)
        giveUp("showed a second window before OK", command[0], child);
    int rootX = 0;
    int rootY = 0;
    Window below = None;
    XTranslateCoordinates(display, dialog, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &below);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
    const auto click = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    const Window main =
        nextMapped(display, dialog, click + std::chrono::seconds(30), child, command[0]);
    if (main == None)
        giveUp("showed no main window within 30 s of OK", command[0], child);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - click).count();
    end(child);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_ok_to_main_window RUNS X Y COMMAND [COMMAND...]\n");
        return 64;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_ok_to_main_window: no X display\n");
        return 1;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "bench_ok_to_main_window: the X server has no XTest\n");
        return 1;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    std::vector<std::vector<std::string>> commands;
    for (int i = 4; i < argc; ++i)
        commands.push_back(commandWords(argv[i]));
    std::vector<std::vector<double>> times(commands.size());
    for (const auto &command : commands)
        okOnce(display, command, x, y); // warm the file cache
    for (int round = 0; round < runs; ++round)
        for (std::size_t i = 0; i < commands.size(); ++i)
            times[i].push_back(okOnce(display, commands[i], x, y));
    for (std::vector<double> &list : times) {
        std::sort(list.begin(), list.end());
        std::printf("%.1f %.1f\n", list[list.size() / 2], list.front());
    }
    XCloseDisplay(display);
    return 0;
}
