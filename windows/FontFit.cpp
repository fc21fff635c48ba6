#include "windows/FontFit.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

namespace cid {

namespace {

// Letters with the longest strokes above and below the line, as the windows' texts hold them.
QString probeText()
{
    return QStringLiteral("گآکطلي چجخپ usb 1- (57600)");
}

// Whether the text, centred in a box of that height, leaves no ink outside it. A label draws its
// line one pixel lower than the painter centres it, so the ink may start one row above the
// box and must end one row inside it.
bool inkFits(const QFont &font, int boxPixels, const QString &text)
{
    const int width = QFontMetrics(font).horizontalAdvance(text) + 8;
    QImage image(width, boxPixels * 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, boxPixels, width, boxPixels),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, text);
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        if (y >= boxPixels - 1 && y < 2 * boxPixels - 1)
            continue;
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (row[x] != qRgb(255, 255, 255))
                return false;
        }
    }
    return true;
}

} // namespace

QFont fontFittingBox(QFont font, int boxPixels, const QString &text)
{
    const QString probe = text.isEmpty() ? probeText() : probeText() + QLatin1Char(' ') + text;
    constexpr int Smallest = 7;
    for (int size = font.pixelSize(); size > Smallest; --size) {
        font.setPixelSize(size);
        if (inkFits(font, boxPixels, probe))
            return font;
    }
    font.setPixelSize(Smallest);
    return font;
}

} // namespace cid
