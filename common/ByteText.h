#pragma once

#include <QByteArrayView>
#include <QString>

namespace cid {

// Bytes from a serial line, shown for people: as hex pairs separated by blanks, and as text in
// which every byte outside printable ASCII (0x20 to 0x7e) reads ".". The traffic log and the
// simulated unit's tool both show what crosses the line this way.
QString hexText(QByteArrayView bytes);
QString printableText(QByteArrayView bytes);

} // namespace cid
