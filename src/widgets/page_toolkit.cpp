// Captions, labels, group boxes and group grids of the hand-built pages.
#include "widgets/page_toolkit.h"

#include "base/text_tables.h"
#include "widgets/control_table_widget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace PageToolkit {

void setCaption(QWidget *widget, const QString &text)
{
    // The generic text setter serves the other kinds of control, so group boxes, whose caption is
    // their title, are picked out first.
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        box->setTitle(text);
    else
        ControlTableWidgets::setControlText(widget, text);
}

QGridLayout *groupGrid(QWidget *box, int spacing, int rowSpacing)
{
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setHorizontalSpacing(spacing);
    // A negative rowSpacing means "as between the columns": groupGrid(box, 6) gives 6 both ways,
    // while an explicit 0 is kept as 0.
    grid->setVerticalSpacing(rowSpacing >= 0 ? rowSpacing : spacing);
    return grid;
}

void Captions::remember(QWidget *widget, const char *key, const QString &fixed)
{
    // The text is only stored here; the widget shows nothing of it until retranslate() runs. The
    // key's pointer is kept without a copy, so it must stay valid, as a literal does.
    if (widget && (key || !fixed.isEmpty()))
        m_captions.push_back({widget, key, fixed});
}

QLabel *Captions::label(QWidget *parent, const char *key, const QString &fixed)
{
    return add(new QLabel(parent), key, fixed);
}

QGroupBox *Captions::group(QWidget *parent, const char *key, const QString &fixed)
{
    return add(new QGroupBox(parent), key, fixed);
}

void Captions::retranslate() const
{
    for (const Caption &caption : m_captions)
        setCaption(caption.widget, caption.key ? uiText(caption.key) : caption.fixed);
}

} // namespace PageToolkit
