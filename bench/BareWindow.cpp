// The floor the program's start-up and memory are measured against: a bare Qt 6 window built
// in the same tree. With --rss it prints its peak resident memory once shown, then ends; with
// --label it shows one line of Persian text, so the font machinery starts as well.
#include <QApplication>
#include <QFile>
#include <QLabel>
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
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        (new QLabel(QString::fromUtf8("شماره پورت:"), &window))->move(100, 50);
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
