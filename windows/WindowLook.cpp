#include "windows/WindowLook.h"

#include "windows/FontFit.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace cid {

namespace {

constexpr int EmphasisPixelSize = 13; // 9.75 pt at 96 dots per inch

void applyLabelFont(QLabel *label)
{
    const QString kind = label->property("cidFont").toString();
    if (kind.isEmpty())
        return;
    QFont font = label->font();
    if (kind == QLatin1String("emphasis"))
        font.setPixelSize(EmphasisPixelSize);
    font.setBold(true);
    label->setFont(fontFittingBox(font, label->height(), label->text()));
}

} // namespace

void fitLabelToText(QWidget *widget)
{
    auto *label = qobject_cast<QLabel *>(widget);
    if (!label || !label->property("cidAutoSize").toBool())
        return;
    // The height stays the layout's: the font is chosen so that the text's ink fits it.
    const QRect old = label->geometry();
    const QSize hint = label->sizeHint();
    label->setGeometry(old.right() + 1 - hint.width(), old.top(), hint.width(), old.height());
}

void applyWindowLook(QWidget *window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(window->size());
    window->setLayoutDirection(Qt::RightToLeft);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    const auto labels = window->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        applyLabelFont(label);
        fitLabelToText(label);
    }
}

QPixmap loadPicture(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon applicationIcon()
{
    // Built from pixmaps: a file name would first make Qt look for icon engine plugins.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 72, 96, 128})
        icon.addPixmap(loadPicture(QStringLiteral(":/cid/pictures/icon-%1.png").arg(size)));
    return icon;
}

QMargins frameAround(const QWidget *window)
{
    // Asked of the window system each time: the widget's own copy of these margins is taken
    // at its last move or resize, and a window manager that frames a window without moving its
    // client area (one that starts, or starts again, after the window is shown, or frames it
    // late on a loaded machine) leaves that copy at no frame for good.
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

bool centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QMargins margins = frameAround(window);
    QRect frame = window->geometry().marginsAdded(margins);
    frame.moveCenter(screen->availableGeometry().center());
    const QRect client = frame.marginsRemoved(margins);
    if (client.topLeft() == window->geometry().topLeft())
        return false;
    window->setGeometry(client);
    return true;
}

} // namespace cid
