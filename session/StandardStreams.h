#pragma once

namespace cid {

// Standard input, output and error that are closed at start are opened on the null device, so
// that nothing the program opens later takes their numbers (console text would land in that
// file, a closed input would never end). Call first thing in main.
void openMissingStandardStreams();

} // namespace cid
