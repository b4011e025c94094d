// The program's one top-level window: custom caption and frame, the tab row with the language
// selector, one page at a time, the private messages from pages and threads, the accelerators,
// the engineer view with its debug window, and the rebuild of the pages for a new matrix size.
// Only the device page is built with the window; every other page is built when it is first
// shown (or asked for), and the debug window when it is first opened.
#pragma once

#include "base/user_notifier.h"
#include "debug/ui/debug_window.h"
#include "shell/page_table.h"
#include "shell/private_messages.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class CaptionWidget;
class ControlComboBox;
class DevicePage;
class FramelessFrame;
class DeviceState;
class LanguageFiles;
class PageCommands;
class PortNameStore;
class QScrollArea;
class QStackedWidget;
class RequestSender;
class RoutingModel;
class TabRowWidget;

class MainWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 600;
    static constexpr int MinimumHeight = 400;
    static constexpr int OtherPageHeight = 585;
    static constexpr int LanguageBoxWidth = 70;
    static constexpr int LanguageBoxId = 999;
    static constexpr int TabControlId = 40000;
    static constexpr int CommandNetworkAdvanced = NetworkHotKey;
    static constexpr int CommandSignalFormats = SignalFormatsHotKey;
    static constexpr int CommandEngineerView = 40004; // Ctrl+Shift+F2

    using PageFactory = std::function<QWidget *(QWidget *parent)>;

    // The UI's notifier: every box is posted to the main window, so no caller ever waits for
    // the user, whatever thread it runs on.
    class Notifier final : public UserNotifier
    {
    public:
        explicit Notifier(MainWindow &window) : m_window(&window) {}
        void notify(Severity severity, const QString &caption, const QString &text) override;
        bool ask(const QString &caption, const QString &text) override;

    private:
        QPointer<MainWindow> m_window;
    };

    MainWindow(DeviceState &device, RoutingModel &model, PortNameStore &names,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    void setRequestSender(RequestSender *sender) { m_sender = sender; }
    void setLanguageFiles(LanguageFiles *languages);
    // The page windows of later parts; a page without a factory is an empty page with its title.
    void setPageFactory(PageId page, PageFactory factory);
    // Asked before a tab change: true while the switching loop sends, which refuses the change.
    void setSwitchingLoopSending(std::function<bool()> sending)
    {
        m_loopSending = std::move(sending);
    }
    // Runs after every rebuild, with the new main page, so the link can wire it again.
    void setMainPageReady(std::function<void(DevicePage *)> ready)
    {
        m_mainPageReady = std::move(ready);
    }

    // The creation steps: pages (through the rebuild), keep-alive timer, size and position.
    void create();
    // UM_REBUILD_LAYOUT: destroys the pages for the current matrix size and builds the device
    // page and the current page again; the others are built anew when next shown.
    void rebuildLayout();
    bool rebuildPending() const { return m_rebuildPending; }

    PageId currentPage() const { return m_currentPage; }
    bool isCurrentPage(const QWidget *page) const;
    // The page, built now when it has not been yet.
    QWidget *page(PageId id);
    // The page when it has been built; null otherwise.
    QWidget *builtPage(PageId id) const { return m_pages[size_t(id)]; }
    DevicePage *mainPage() const;
    // Null until the engineer view first opens it.
    DebugWindow *debugWindow() const { return m_debugWindow; }
    TabRowWidget *tabRow() const { return m_tabs; }
    CaptionWidget *caption() const { return m_caption; }
    ControlComboBox *languageBox() const { return m_languageBox; }
    const PageTable &pageTable() const { return m_pageTable; }
    bool engineerView() const { return m_engineerView; }
    bool resizedByUser() const;
    bool linkConnected() const { return m_linkConnected; }
    // The size the main page asks for: 1000 wide, at least 555 high.
    QSize mainPageWindowSize() const;

    // Accelerator commands 40001, 40003 and 40004.
    void acceleratorCommand(int id);
    void selectTab(int index);

    // Set OSD tab (on every device information answer).
    void setOsdTabVisible(bool visible);
    // The tab captions from the page records again.
    void retitleTabs();
    // Moves the window to its newly computed size and repaints it.
    void relayoutMainWindow();

    void retranslate();
    // Posts a private message to the main window; safe from any thread.
    void post(PrivateMessage message, const QString &text = {}, const QString &caption = {},
              int param = 0);

signals:
    void engineerViewChanged(bool on);
    // The window is closing: its owner saves what must be kept while the window still exists.
    void closing();
    void currentPageChanged(PageId page);
    void rebuilt();
    // The debug window was built (it is built once, when the engineer view first opens it).
    void debugWindowCreated(DebugWindow *window);
    // Ctrl+1 to Ctrl+9 while no text field has the focus: recall the preset at that place
    // (0 to 8) of the presets list.
    void presetHotKey(int place);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void handlePrivateMessage(const PrivateMessageEvent &message);
    void showBox(Severity severity, const QString &text, const QString &caption);
    bool tabChanging();
    void tabChanged(int index);
    void showPage(PageId page);
    void resizeForPage(PageId page);
    void toggleEngineerView();
    void setEngineerViewState(bool on);
    void placeDebugWindow();
    void relistLanguages();
    void chooseLanguage(int index);
    PageCommands *commandsOf(PageId page) const;
    QWidget *createPage(PageId page);
    QWidget *buildPage(PageId page);
    void createDebugWindow();
    void resizeProgrammatically(QSize size);
    void keepPageSize();
    QSize otherPageLeastSize(PageId page) const;

    DeviceState &m_device;
    RoutingModel &m_model;
    PortNameStore &m_names;
    RequestSender *m_sender = nullptr;
    LanguageFiles *m_languages = nullptr;
    Notifier m_notifier{*this};
    std::function<bool()> m_loopSending;
    std::function<void(DevicePage *)> m_mainPageReady;
    std::array<PageFactory, PageCount> m_factories{};
    std::array<QWidget *, PageCount> m_pages{};

    CaptionWidget *m_caption = nullptr;
    TabRowWidget *m_tabs = nullptr;
    ControlComboBox *m_languageBox = nullptr;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    FramelessFrame *m_frame = nullptr;
    QPointer<DebugWindow> m_debugWindow;
    PageTable m_pageTable;
    QHash<QString, QPointer<QMessageBox>> m_openBoxes; // by caption and text

    PageId m_currentPage = PageId::Main;
    int m_rememberedTab = 0;
    bool m_engineerView = false;
    bool m_rebuildPending = false;
    bool m_linkConnected = false;
    bool m_created = false;
};
