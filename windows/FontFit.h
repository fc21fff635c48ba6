#pragma once

#include <QFont>
#include <QString>

namespace cid {

// The layout gives every line of text a box: 13 pixels for a label line or a list row in the
// window's font (195 twips), 16 for an emphasised label. Tahoma's letters fit those boxes at its
// design sizes; the fallback families that Linux ships reach further above and below the line.
// This is the font at the largest pixel size, up to its own, at which the Persian letters that
// reach furthest (and the Latin and digits the windows show) fit a box of that height when
// centred in it as a label centres its text.
// A label whose text never changes passes it, so that its own letters are measured too.
QFont fontFittingBox(QFont font, int boxPixels, const QString &text = {});

} // namespace cid
