#pragma once

#include "serial/SerialError.h"

#include <stdexcept>

namespace cid {

// The serial link failed under a routine that does not trap failures (a write to a vanished
// port, say). It ends that routine; whoever traps it tells the operator.
class LinkError : public std::runtime_error {
public:
    explicit LinkError(SerialError error)
        : std::runtime_error(error.reason.toStdString()), error_(std::move(error))
    {}
    const SerialError &error() const { return error_; }

private:
    SerialError error_;
};

} // namespace cid
