#pragma once

#include "config/ConfigState.h"

#include <QString>

#include <functional>

namespace cid {

// Cuts the receive buffer into the unit's reply records and reports them line by line.
//
// A record is "L", the line digit, four characters that are not read, the value as decimal
// text, then two separator characters. A record ends two characters before the next capital
// "L" (the last one runs to the end of the buffer) and is at most 255 characters long. For each
// line 1 to 8 the first non-zero value counts; the last readable record decides whether the
// batch answered a protocol command (value below 20) or a baud-rate command. A record whose
// value cannot be read (no digit, or outside 0 to 255) records nothing and leaves the batch
// kind as it was; one whose line character is missing, not a digit or "9" records nothing.
//
// Each answering line gets one item through addItem, compared with ProtCode or BaudCode; the
// matching counter grows and AllApplied ends false on any mismatch. What the records used is
// removed from the front of the buffer. Returns the number of items added.
//
// Linear in the buffer's length: the buffer is consumed through an offset and copied once.
int parseReplies(ConfigState &state, QString &buffer,
                 const std::function<void(const QString &)> &addItem);

} // namespace cid
