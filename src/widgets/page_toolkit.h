// What every hand-built page needs around its controls: captions that follow the language, labels
// and group boxes made with their text key, and the grid a group lays its controls on. The pages
// built from a control table have their own creator (control_table_widget.h).
#pragma once

#include <QString>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLabel;
class QWidget;

namespace PageToolkit {

// Sets a caption: a group box's title, or the text of a label, button or check box.
void setCaption(QWidget *widget, const QString &text);

// A grid on a group box (or any container) with the page's margins and this spacing between its
// columns and between its rows (the same when rowSpacing is not given).
QGridLayout *groupGrid(QWidget *box, int spacing, int rowSpacing = -1);

// The captions of one page. Each widget added keeps its text key, or a fixed text where the key is
// null; retranslate() sets them all in the current language. The widgets belong to the page,
// which outlives its captions.
class Captions
{
public:
    // Remembers the widget's caption; a widget with neither key nor fixed text is left alone.
    template <class Widget> Widget *add(Widget *widget, const char *key, const QString &fixed = {})
    {
        remember(widget, key, fixed);
        return widget;
    }
    // A label or a group box on parent, with its caption.
    QLabel *label(QWidget *parent, const char *key, const QString &fixed = {});
    QGroupBox *group(QWidget *parent, const char *key, const QString &fixed = {});

    // Every caption in the current language (the page calls it when the language changes).
    void retranslate() const;

private:
    void remember(QWidget *widget, const char *key, const QString &fixed);

    struct Caption
    {
        QWidget *widget;
        const char *key; // null: the fixed text
        QString fixed;
    };
    std::vector<Caption> m_captions;
};

} // namespace PageToolkit
