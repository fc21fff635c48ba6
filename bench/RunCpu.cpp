// The CPU time (user + system) that whole runs of programs cost, each from start to end with
// nothing on its standard input and its output thrown away. The commands are started in turn,
// round after round, so a machine that slows down or speeds up weighs on all of them alike.
// Prints one line per command: the median, then every run in the order they ran, in
// milliseconds; a run that ends with another status than 0 stops the measurement.
// Usage: bench_run_cpu RUNS COMMAND [COMMAND...]
//   where each COMMAND is one argument: a program and its arguments separated by blanks.
#include "bench/CommandWords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double runOnce(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    argv.reserve(command.size() + 1);
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int none = open("/dev/null", O_RDWR);
        dup2(none, STDIN_FILENO);
        dup2(none, STDOUT_FILENO);
        dup2(none, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_run_cpu: %s did not end with status 0\n", argv[0]);
        std::exit(1);
    }
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) /
           1e3;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_run_cpu RUNS COMMAND [COMMAND...]\n");
        return 64;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<std::vector<std::string>> commands;
    for (int i = 2; i < argc; ++i)
        commands.push_back(commandWords(argv[i]));
    std::vector<std::vector<double>> times(commands.size());
    for (int round = 0; round < runs; ++round)
        for (std::size_t i = 0; i < commands.size(); ++i)
            times[i].push_back(runOnce(commands[i]));
    for (const std::vector<double> &list : times) {
        std::vector<double> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%.1f", sorted[sorted.size() / 2]);
        for (const double ms : list)
            std::printf(" %.1f", ms);
        std::printf("\n");
    }
    return 0;
}
