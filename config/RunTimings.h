#pragma once

namespace cid {

// How long the run gives the unit to answer, and the retry the port to settle. These are the
// program's waits: tests, tools and --help take them from here.
struct RunTimings {
    int protocolWaitMs = 3000;
    int baudWaitMs = 4000;
    int retryWaitMs = 1000;
};

} // namespace cid
