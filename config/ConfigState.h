#pragma once

#include "config/CheckedTypes.h"

namespace cid {

// The main window's variables, in the order the window declares them. All start at zero
// (numbers 0, flags false) and live as long as the window, so they carry over between runs.
// LineNo is written and never read: each record is filed under its own line digit, never under
// one an earlier record left there, so its value changes nothing anyone can see.
// The range checks of these types never fire in a run as the program drives it: the guards
// keep every value well inside 0 to 255 (AttemptCount 0 to 2, ResetStage stops at 255, the
// counts and codes at most 8 and 27, Idx at most 201). They stay as the declared model; should
// one fire, the run ends on the port message (ConfigController::trapFailures).
struct ConfigState {
    Byte ResetStage;           // reset requests since the window was loaded
    Byte SavedProtIndex;       // protocol index saved when a reset is asked for
    Byte SavedBaudIndex;       // baud index saved at the same moment
    Byte AttemptCount;         // runs since the window was loaded or since the last reset request
    Byte BaudOkCount;          // lines whose baud-rate reply matched, this run
    Byte ProtOkCount;          // lines whose protocol reply matched, this run
    Flag AllApplied;           // the last report found no mismatch
    Byte LineNo;               // line digit of the reply record last recorded
    Flag Waiting;              // a timed wait is in progress
    LineArray<Byte> LineValue; // value the unit reported for each line
    LineArray<Flag> LineSeen;  // a reply of the line was recorded in the current report
    Byte ProtCode;             // protocol number (1 to 8) sent last
    Byte BaudCode;             // baud letter code minus 48 (20 to 27) sent last
    Byte Idx;                  // loop counter shared by the window's routines
};

} // namespace cid
