#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace cid {

// Lines from standard input, read while the event loop keeps running (a simulated unit in
// the same process goes on meanwhile).
class InputLines {
public:
    // The next line without its line ending; nothing at the end of input.
    std::optional<QString> next();

private:
    QByteArray pending_;
    bool ended_ = false;
};

} // namespace cid
