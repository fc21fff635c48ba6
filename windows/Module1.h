#pragma once

#include "config/CheckedTypes.h"

// Module1, the module of program-wide variables; it holds one.
namespace cid::Module1 {

// The serial port number chosen in the port dialog. Written only by the dialog's OK, read
// when the serial port is configured.
inline Byte PortNumber;

} // namespace cid::Module1
