// How long a program takes from being started to showing its first window on the X server
// named by DISPLAY: the median and the fastest of RUNS starts, in milliseconds.
// Usage: bench_startup_time RUNS PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double startOnce(Display *display, char **program)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True); // forget anything that happened before
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(program[0], program);
        _exit(127);
    }
    double ms = -1;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
            break;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup_time RUNS PROGRAM [ARGUMENTS...]\n");
        return 64;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup_time: no X display\n");
        return 1;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<double> times;
    startOnce(display, argv + 2); // warm the file cache
    for (int i = 0; i < runs; ++i)
        times.push_back(startOnce(display, argv + 2));
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f\n", times[times.size() / 2], times.front());
    XCloseDisplay(display);
    return 0;
}
