#pragma once

#include <sys/resource.h>

// CPU time this process has used so far, user and system, in seconds: what a spinning event
// loop would burn while a test only waits.
inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
