// The page table behind the tab row: the page records in their fixed entries (main page 0,
// UART setting 1, OSD 4) and the tabs that show them. Tabs are inserted and removed the way a
// tab control does it: the UART tab at index 1, the OSD tab at index 4 (or last when there are
// fewer), so a tab index always maps to the page whose tab it is.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

enum class PageId {
    Main = 0,
    Uart = 1,
    SignalSettings = 2,
    FineTune = 3,
    Osd = 4,
    VideoWall = 5,
    Network = 6,
    AdvancedSwitch = 7,
    // Our own page after the device's: its tab is always the last.
    Presets = 8,
};

inline constexpr int PageCount = 9;
inline constexpr int UartTabIndex = 1;
inline constexpr int OsdTabIndex = 4;
// The main window's hot keys that belong to one page.
inline constexpr int NetworkHotKey = 40001;       // Ctrl+Shift+F12
inline constexpr int SignalFormatsHotKey = 40003; // Ctrl+Shift+F11

class PageTable
{
public:
    PageTable();

    // The caption key of a page record (the fine-tune title depends on the device variant).
    static std::string_view captionKey(PageId page, bool enhancedDevice);
    // The caption in the current language: the text of the key, from the table of our own words
    // for the pages the program adds.
    static QString caption(PageId page, bool enhancedDevice);
    // The width the main window adds to a page's own width when it shows the page.
    static int extraWindowWidth(PageId page);
    // The page that owns a main-window hot key command (40001 network, 40003 signal
    // settings); the main page for any other command.
    static PageId hotKeyPage(int command);
    // The OSD page opens only for an administrator.
    static bool needsAdministratorAccess(PageId page) { return page == PageId::Osd; }

    // The page a tab index stands for; the main page for an index without a tab.
    PageId pageForTab(int tab) const;
    // The tab index of a page, or -1 while the page has no tab.
    int tabForPage(PageId page) const;
    const std::vector<PageId> &tabs() const { return m_tabs; }
    int tabCount() const { return int(m_tabs.size()); }

    bool uartTabPresent() const { return tabForPage(PageId::Uart) >= 0; }
    bool osdTabShown() const { return tabForPage(PageId::Osd) >= 0; }
    // Insert or remove a tab; each returns the tab index it touched, -1 when nothing changed.
    int setUartTabPresent(bool present);
    int setOsdTabShown(bool shown);

private:
    int setTab(PageId page, int index, bool present);

    std::vector<PageId> m_tabs;
};
