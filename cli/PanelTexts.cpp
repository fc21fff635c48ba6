/*
 * Collects the visible label and button texts of one panel from the window's layout, which is read
 * as XML from the program's resources. childrenOf lists the widgets inside the panel with their
 * text and visibility; panelTexts then puts in the two texts the run changes and sorts the rest by
 * widget class. The layout is read anew on each call.
 */
#include "cli/PanelTexts.h"

#include <QFile>
#include <QXmlStreamReader>

namespace cid {

namespace {

// A null text means the layout gives the widget none, and panelTexts then leaves it out.
struct Widget {
    QString cls, name, text;
    bool visible = true;
};

// The direct and nested child widgets of the named widget, in document order.
QList<Widget> childrenOf(const QString &panel)
{
    QFile file(QStringLiteral(":/cid/Form1.ui"));
    // Without the layout the list is empty, and the terminal shows the outcome line without panel
    // texts.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<Widget> widgets;
    // The panel itself is 1 and its children 2 or more, so a property read at depth 1 is the
    // panel's own and is passed over.
    int depth = 0;    // widget nesting inside the panel; 0: outside it
    QString property; // the property being read
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("widget")) {
                const QString widgetName = xml.attributes().value(QLatin1String("name")).toString();
                if (depth > 0) {
                    ++depth;
                    widgets.append({xml.attributes().value(QLatin1String("class")).toString(),
                                    widgetName,
                                    {},
                                    true});
                } else if (widgetName == panel) {
                    depth = 1;
                }
            } else if (name == QLatin1String("property") && depth > 1) {
                property = xml.attributes().value(QLatin1String("name")).toString();
            } else if (depth > 1 && property == QLatin1String("text") &&
                       name == QLatin1String("string")) {
                // Goes to the widget started last, so a widget's properties must stand before its
                // child widgets.
                widgets.last().text = xml.readElementText();
            } else if (depth > 1 && property == QLatin1String("visible") &&
                       name == QLatin1String("bool")) {
                widgets.last().visible = xml.readElementText() != QLatin1String("false");
            }
        } else if (xml.isEndElement()) {
            // A label in the panel takes depth from 1 to 2 and back; the panel's own end brings 0,
            // and the rest of the layout is not read.
            if (xml.name() == QLatin1String("widget") && depth > 0 && --depth == 0)
                break;
            if (xml.name() == QLatin1String("property"))
                property.clear();
        }
    }
    return widgets;
}

} // namespace

PanelTexts panelTexts(const QString &panel, const QString &label9, const QString &command4)
{
    PanelTexts texts;
    for (Widget &widget : childrenOf(panel)) {
        // Only a null argument keeps the layout's text; an empty one replaces it and is printed as
        // an empty line.
        if (widget.name == QLatin1String("Label9") && !label9.isNull())
            widget.text = label9;
        if (widget.name == QLatin1String("Command4") && !command4.isNull())
            widget.text = command4;
        if (!widget.visible || widget.text.isNull())
            continue;
        if (widget.cls == QLatin1String("QLabel"))
            texts.labels << widget.text;
        else if (widget.cls == QLatin1String("QPushButton"))
            texts.buttons << widget.text;
    }
    return texts;
}

} // namespace cid
