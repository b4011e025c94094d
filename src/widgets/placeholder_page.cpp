// A page of the tab row whose content a later part of the program provides.
#include "widgets/placeholder_page.h"

#include "base/text_tables.h"
#include "widgets/look.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(std::string_view captionKey, QWidget *parent)
    : QWidget(parent), m_captionKey(captionKey)
{
    UiLook::usePageBackground(this);
    m_title = new QLabel(this);
    m_title->setFont(UiLook::smallFont());
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_title);
    // The stretch takes the remaining height, so the title stays at the top.
    layout->addStretch(1);
    // Sets the first text; m_title must exist by now.
    retranslate();
}

void PlaceholderPage::setCaptionKey(std::string_view captionKey)
{
    // Copied into a string the page owns, so the caller's characters need not outlive the call.
    m_captionKey = captionKey;
    retranslate();
}

QString PlaceholderPage::title() const
{
    // Looked up on each call, because the page keeps the key and not the text.
    return uiText(m_captionKey);
}

void PlaceholderPage::retranslate()
{
    m_title->setText(title());
}
