#pragma once

// A file's bytes, written and read whole, for tests of what the program keeps on disk.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
