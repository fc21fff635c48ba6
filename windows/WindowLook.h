#pragma once

#include <QMargins>

class QIcon;
class QPixmap;
class QString;
class QWidget;

namespace cid {

// Gives a window the look both windows share: fixed size, white, a title bar without a close
// box or size buttons, right to left. Labels marked "cidFont" in the .ui get the emphasised
// font ("emphasis": 13 px bold; "bold": the window's size, bold), and labels marked
// "cidAutoSize" are sized to their text, keeping their right edge where the layout put it.
void applyWindowLook(QWidget *window);

// Sizes a label marked "cidAutoSize" to its current text, keeping its right edge.
void fitLabelToText(QWidget *widget);

// One of the program's own PNG pictures. Read as PNG straight away: letting Qt guess the
// format first loads every image-format plugin installed to ask it.
QPixmap loadPicture(const QString &path);

// The program's icon in all its sizes.
QIcon applicationIcon();

// The window manager's frame around the window as it stands now: no margins before the window
// is framed (or where nothing frames it).
QMargins frameAround(const QWidget *window);

// Places the window, frame and all, in the middle of the work area of the screen it is on;
// false when it stands there already.
bool centreOnScreen(QWidget *window);

} // namespace cid
