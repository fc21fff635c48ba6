// The floor the program's start-up and memory are measured against: a bare Qt 6 window built
// in the same tree. With --label it shows one line of Persian text, so the font machinery
// starts as well.
#include <QApplication>
#include <QLabel>
#include <QWidget>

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
    return QApplication::exec();
}
