#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace cid {

// Standard input, output and error that are closed at start are opened on the null device, so
// that nothing the program opens later takes their numbers (console text would land in that
// file, a closed input would never end). Call first thing in main. Returns whether standard
// output was among them: what the program writes there then reaches nobody.
bool openMissingStandardStreams();

// The program's own output on a stream (help, version, the port list, the headless mode's
// lines): each piece written whole and flushed at once. A piece that cannot be written (a full
// disk, a closed stream, a reader that went away) is lost and the rest goes on; the first
// failure is kept for the end.
class StandardOutput {
public:
    explicit StandardOutput(std::FILE *stream, bool closedAtStart = false);

    bool write(const QByteArray &bytes);
    bool failed() const { return failed_; }
    // Whether all of it was written. When not, one line on standard error says why, unless the
    // reader went away (a pipe closed by "head", say): a script that cut the output short knows.
    bool finish();

private:
    std::FILE *stream_;
    bool failed_ = false;
    bool readerGone_ = false;
    QString reason_;
};

} // namespace cid
