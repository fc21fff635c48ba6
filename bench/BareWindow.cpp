// The floor the program's start-up and memory are measured against: a bare Qt 6 window built
// in the same tree. With --rss it prints its peak resident memory once shown, then ends.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(246, 136);
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    if (argc > 1 && std::strcmp(argv[1], "--rss") == 0) {
        QTimer::singleShot(500, &app, [] {
            QFile status(QStringLiteral("/proc/self/status"));
            status.open(QIODevice::ReadOnly);
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    std::printf("%s\n", line.simplified().constData());
            QCoreApplication::quit();
        });
    }
    return QApplication::exec();
}
