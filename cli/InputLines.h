#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QEventLoop;

namespace cid {

// Lines from standard input, read while the event loop keeps running (a simulated unit in
// the same process goes on meanwhile). Memory stays bounded whatever comes: a line longer than
// MaxLineBytes is given as its first MaxLineBytes and the rest of it is skipped; skipping more
// than MaxSkipBytes without finding the line's end (binary or endless input) counts as the end
// of input.
class InputLines {
public:
    static constexpr qsizetype MaxLineBytes = 4096;
    static constexpr qint64 MaxSkipBytes = qint64{1024} * 1024;

    // The next line without its line ending; nothing at the end of input or once interrupted.
    std::optional<QString> next();
    // Ends a wait for input at once (the program is ending); next() gives nothing from now on.
    void interrupt();

private:
    bool readMore();
    void skipRestOfLine();

    QByteArray pending_;
    bool ended_ = false;
    bool skipping_ = false; // the rest of an overlong line is being dropped
    qint64 skipped_ = 0;
    QEventLoop *waiting_ = nullptr;
};

} // namespace cid
