// A page of the tab row whose content a later part of the program provides: it shows its
// title so the tab row and navigation work in full.
#pragma once

#include "widgets/page_commands.h"

#include <QWidget>
#include <string_view>

class QLabel;

class PlaceholderPage : public QWidget, public PageCommands
{
    Q_OBJECT
public:
    PlaceholderPage(std::string_view captionKey, QWidget *parent = nullptr);

    void retranslate() override;
    void setCaptionKey(std::string_view captionKey);
    QString title() const;

private:
    std::string m_captionKey;
    QLabel *m_title = nullptr;
};
