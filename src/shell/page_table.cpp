// The page table behind the tab row.
#include "shell/page_table.h"

#include "base/own_texts.h"
#include "base/text_tables.h"

#include <algorithm>

// Keeps the ordered list of pages that have a tab and translates between tab index and page in
// both directions. It starts with seven tabs, without UART and OSD; setTab inserts or removes
// those two, and both lookups read the same list, so they stay in step. Captions, extra widths and
// hot keys are fixed mappings that don't depend on the list.
PageTable::PageTable()
    : m_tabs{PageId::Main,    PageId::SignalSettings, PageId::FineTune, PageId::VideoWall,
             PageId::Network, PageId::AdvancedSwitch, PageId::Presets}
{
}

std::string_view PageTable::captionKey(PageId page, bool enhancedDevice)
{
    switch (page) {
    case PageId::Main:
        return "String_MatrixSwitch";
    case PageId::Uart:
        return "String_SettingUART";
    case PageId::SignalSettings:
        return "String_SettingSignal";
    case PageId::FineTune:
        return enhancedDevice ? "String_PictureQuality" : "String_PictureQuality_And_Position";
    case PageId::Osd:
        return "String_OSD_CTRL";
    case PageId::VideoWall:
        return "String_TVWall";
    case PageId::Network:
        return "String_SettingNetwork";
    case PageId::AdvancedSwitch:
        return "String_Advanced_Switch";
    case PageId::Presets:
        return "String_Presets";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new page lacks a case.
    return "String_MatrixSwitch";
}

QString PageTable::caption(PageId page, bool enhancedDevice)
{
    if (page == PageId::Presets)
        return ownText(captionKey(page, enhancedDevice));
    return uiText(captionKey(page, enhancedDevice));
}

int PageTable::extraWindowWidth(PageId page)
{
    // The signal settings page is wider than its record by its scroll bar and margins.
    return page == PageId::SignalSettings ? 95 : 0;
}

PageId PageTable::hotKeyPage(int command)
{
    switch (command) {
    case NetworkHotKey:
        return PageId::Network;
    case SignalFormatsHotKey:
        return PageId::SignalSettings;
    default:
        return PageId::Main;
    }
}

PageId PageTable::pageForTab(int tab) const
{
    if (tab < 0 || tab >= tabCount())
        return PageId::Main;
    return m_tabs[size_t(tab)];
}

int PageTable::tabForPage(PageId page) const
{
    const auto found = std::find(m_tabs.begin(), m_tabs.end(), page);
    return found == m_tabs.end() ? -1 : int(found - m_tabs.begin());
}

// The place of the OSD tab depends on the order of calls. Shown at 4 in the starting list, it sits
// between VideoWall and Network; a UART tab inserted later at 1 pushes it to 5.
int PageTable::setTab(PageId page, int index, bool present)
{
    const int current = tabForPage(page);
    // Already in the wanted state: returning here keeps a repeated call from inserting the page
    // twice or erasing at -1.
    if (present == (current >= 0))
        return -1;
    if (present) {
        const int at = std::min(index, tabCount());
        m_tabs.insert(m_tabs.begin() + at, page);
        return at;
    }
    m_tabs.erase(m_tabs.begin() + current);
    return current;
}

int PageTable::setUartTabPresent(bool present)
{
    return setTab(PageId::Uart, UartTabIndex, present);
}

int PageTable::setOsdTabShown(bool shown)
{
    return setTab(PageId::Osd, OsdTabIndex, shown);
}
