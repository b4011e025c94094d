// The program's one top-level window.
#include "shell/main_window.h"

#include "base/account_digests.h"
#include "base/click_guard.h"
#include "base/language_files.h"
#include "base/text_tables.h"
#include "debug/ui/debug_window.h"
#include "device/device_state.h"
#include "routing/port_name_store.h"
#include "routing/routing_model.h"
#include "routing/ui/routing_page.h"
#include "shell/caption_widget.h"
#include "shell/device_page.h"
#include "shell/frameless_frame.h"
#include "shell/login_dialog.h"
#include "shell/tab_row_widget.h"
#include "widgets/control_table_widget.h"
#include "widgets/look.h"
#include "widgets/page_commands.h"
#include "widgets/placeholder_page.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>

// Hands the message to the window as a posted event, so the caller goes on before a box appears.
// Without a window, errors still reach standard error and the other severities are dropped.
void MainWindow::Notifier::notify(Severity severity, const QString &caption, const QString &text)
{
    // Errors (a failed save above all) also reach standard error, for a journal or a terminal.
    if (severity == Severity::Error)
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    if (!m_window)
        return;
    const PrivateMessage message = severity == Severity::Error     ? UM_ERROR_BOX
                                   : severity == Severity::Warning ? UM_WARNING_BOX
                                                                   : UM_INFO_BOX;
    m_window->post(message, text, caption);
}

// Unlike notify, this blocks until the user answers, because the caller needs the result. Anything
// but Yes counts as no.
bool MainWindow::Notifier::ask(const QString &caption, const QString &text)
{
    return QMessageBox::question(m_window, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// Builds the frame, caption, tab row and an empty page stack; the pages themselves come with
// create(). The device, model and names are held by reference and must outlive the window.
MainWindow::MainWindow(DeviceState &device, RoutingModel &model, PortNameStore &names,
                       QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_device(device), m_model(model),
      m_names(names)
{
    setObjectName(QStringLiteral("MainWindow"));
    setFont(UiLook::uiFont());
    setMinimumSize(MinimumWidth, MinimumHeight);
    m_frame = new FramelessFrame(*this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    UiLook::usePageBackground(this);

    m_caption = new CaptionWidget(this);
    m_tabs = new TabRowWidget(this);
    m_languageBox = new ControlComboBox(this);
    m_languageBox->setObjectName(QString::number(LanguageBoxId));
    m_languageBox->setFixedWidth(LanguageBoxWidth);
    m_languageBox->setFont(UiLook::uiFont());
    m_stack = new QStackedWidget;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PageScrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The stack fills the viewport but does not shrink below the minimum that keepPageSize sets on
    // it; below that the area scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_stack);
    UiLook::usePageBackground(m_scroll->viewport());

    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(0);
    tabRow->addWidget(m_tabs, 1, Qt::AlignBottom);
    tabRow->addWidget(m_languageBox, 0, Qt::AlignVCenter);
    auto *body = new QVBoxLayout;
    // The margins leave the frame's lines at the left, right and bottom uncovered by child
    // widgets.
    body->setContentsMargins(FramelessFrame::FrameWidth, 0, FramelessFrame::FrameWidth,
                             FramelessFrame::FrameWidth);
    body->setSpacing(0);
    body->addLayout(tabRow);
    body->addWidget(m_scroll, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_caption);
    layout->addLayout(body, 1);

    connect(m_caption, &CaptionWidget::closeClicked, this, &QWidget::close);
    connect(m_caption, &CaptionWidget::maximizeClicked, this,
            [this] { isMaximized() ? showNormal() : showMaximized(); });
    connect(m_caption, &CaptionWidget::minimizeClicked, this, &QWidget::showMinimized);
    connect(m_languageBox, &ControlComboBox::aboutToShowPopup, this, &MainWindow::relistLanguages);
    connect(m_languageBox, &QComboBox::activated, this, &MainWindow::chooseLanguage);
    connect(&TextTables::instance(), &TextTables::languageChanged, this, &MainWindow::retranslate);

    const auto shortcut = [this](QKeySequence keys, int command) {
        auto *accelerator = new QShortcut(keys, this);
        // The engineer view toggles from the debug window too.
        accelerator->setContext(command == CommandEngineerView ? Qt::ApplicationShortcut
                                                               : Qt::WindowShortcut);
        connect(accelerator, &QShortcut::activated, this,
                [this, command] { acceleratorCommand(command); });
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), CommandNetworkAdvanced);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11), CommandSignalFormats);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2), CommandEngineerView);
    // Places count from 0: Ctrl+1 emits 0 and Ctrl+9 emits 8.
    for (int place = 0; place < 9; ++place) {
        auto *recall = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + place)), this);
        connect(recall, &QShortcut::activated, this, [this, place] {
            // A digit typed with Ctrl into a field is the field's, not a recall.
            const QWidget *focus = QApplication::focusWidget();
            // qobject_cast gives null for a null pointer, so with no focused widget the recall
            // goes through.
            if (!qobject_cast<const QLineEdit *>(focus) &&
                !qobject_cast<const QAbstractSpinBox *>(focus) &&
                !qobject_cast<const QTextEdit *>(focus) &&
                !qobject_cast<const QPlainTextEdit *>(focus))
                emit presetHotKey(place);
        });
    }

    // The tabs are added before currentChanged is connected: the first one added becomes current,
    // and tabChanged would otherwise build and show a page before create() has run.
    for (PageId pageId : m_pageTable.tabs())
        m_tabs->addTab(PageTable::caption(pageId, m_device.enhancedDevice));
    m_tabs->setSelectionChanging([this] { return tabChanging(); });
    connect(m_tabs, &QTabBar::currentChanged, this, &MainWindow::tabChanged);
    m_caption->setTitle(uiText("String_AppName"));
    setWindowTitle(uiText("String_AppName"));
}

MainWindow::~MainWindow()
{
    // The global notifier is reset only if it is still this window's own, which is about to be
    // destroyed; one installed later by someone else stays.
    if (&userNotifier() == &m_notifier)
        setUserNotifier(nullptr);
    delete m_debugWindow;
}

void MainWindow::setLanguageFiles(LanguageFiles *languages)
{
    m_languages = languages;
    relistLanguages();
}

// A factory is used when its page is next built, so a page that already exists keeps its widget
// until rebuildLayout. The main page does not consult its factory.
void MainWindow::setPageFactory(PageId page, PageFactory factory)
{
    m_factories[size_t(page)] = std::move(factory);
}

// Call it after the page factories are set, since it builds the first pages. The size is taken
// afterwards because it depends on the main page's needed height.
void MainWindow::create()
{
    rebuildLayout();
    m_created = true;
    const QSize size = mainPageWindowSize();
    resizeProgrammatically(size);
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Centres the window: 1000 wide on an area of 1920 starts 460 from its left edge. The
        // lower bound of 0 keeps the top left corner on the screen when the window is larger than
        // the area.
        move(area.left() + qMax(0, (area.width() - size.width()) / 2),
             area.top() + qMax(0, (area.height() - size.height()) / 2));
    }
}

// The cast holds because createPage makes a DevicePage for this slot whatever factory is set. Null
// until the page is built.
DevicePage *MainWindow::mainPage() const
{
    return static_cast<DevicePage *>(m_pages[size_t(PageId::Main)]);
}

// The null test matters: the slot of an unbuilt page is null too and would match a null argument.
bool MainWindow::isCurrentPage(const QWidget *page) const
{
    return page && page == m_pages[size_t(m_currentPage)];
}

// Null both for a page not built yet and for one that does not implement PageCommands, so callers
// test the result.
PageCommands *MainWindow::commandsOf(PageId page) const
{
    return dynamic_cast<PageCommands *>(m_pages[size_t(page)]);
}

QWidget *MainWindow::createPage(PageId page)
{
    if (page == PageId::Main)
        return new DevicePage(m_model, m_device, m_stack);
    if (const PageFactory &factory = m_factories[size_t(page)])
        return factory(m_stack);
    return new PlaceholderPage(PageTable::captionKey(page, m_device.enhancedDevice), m_stack);
}

// Asking for a page builds it. The pointer holds only until the next rebuildLayout, which replaces
// the pages.
QWidget *MainWindow::page(PageId id)
{
    return buildPage(id);
}

QWidget *MainWindow::buildPage(PageId id)
{
    // A reference to the slot, so the new page is stored before commandsOf looks it up below.
    QWidget *&page = m_pages[size_t(id)];
    if (page)
        return page;
    page = createPage(id);
    m_stack->addWidget(page);
    // setEngineerViewState reaches only pages that exist at that moment; one built later catches
    // up with the current state here.
    if (PageCommands *commands = commandsOf(id))
        commands->setEngineerView(m_engineerView);
    return page;
}

void MainWindow::createDebugWindow()
{
    if (m_debugWindow)
        return;
    m_debugWindow = new DebugWindow(this);
    connect(m_debugWindow, &DebugWindow::closedByUser, this,
            [this] { setEngineerViewState(false); });
    // Sent once, before setEngineerViewState shows the window, so listeners can still set it up
    // unseen.
    emit debugWindowCreated(m_debugWindow);
}

// Throws away all built pages and builds the main and the current one anew, for the first layout
// as well as for UM_REBUILD_LAYOUT. Pointers to old pages or their children must not be kept
// across it.
void MainWindow::rebuildLayout()
{
    m_rebuildPending = true;
    for (QWidget *&page : m_pages) {
        if (!page)
            continue;
        m_stack->removeWidget(page);
        page->hide();
        // Deletion waits for the event loop, so code of the old page that is still on the call
        // stack can finish. The slot is emptied at once, so that buildPage makes a new page.
        page->deleteLater();
        page = nullptr;
    }
    setFont(UiLook::uiFont());
    m_tabs->setFont(UiLook::uiFont());
    m_languageBox->setFont(UiLook::uiFont());

    m_names.buildModel(m_device.g_iMatrix_M, m_device.g_iMatrix_N);

    // The pages the user does not see are built when next shown, so that a rebuild for a new
    // matrix size holds up the device's answers no longer than the visible pages take.
    buildPage(PageId::Main);
    // Does nothing more when the main page is the current one, as its slot is already filled.
    buildPage(m_currentPage);
    // The routing page is new after each rebuild and has to be given the request sender again.
    if (RoutingPage *routing = mainPage()->routingPage())
        routing->setRequestSender(m_sender);
    m_stack->setCurrentWidget(m_pages[size_t(m_currentPage)]);
    if (m_engineerView)
        placeDebugWindow();
    if (m_mainPageReady)
        m_mainPageReady(mainPage());
    // Only now does the main page hold its connection bar and extender panel: a least height
    // taken before them would leave the routing views too little room.
    keepPageSize();
    m_rebuildPending = false;
    emit rebuilt();
}

// The width is fixed and the height is the larger of the minimum and what the content needs: a
// need of 500 gives 555, a need of 700 gives 700.
QSize MainWindow::mainPageWindowSize() const
{
    // The tab row is as high as its taller part, the language box; the frame is at the bottom.
    const int tabRow = qMax(m_tabs->sizeHint().height(), m_languageBox->sizeHint().height());
    const int chrome = CaptionWidget::BandHeight + tabRow + FramelessFrame::FrameWidth;
    const int needed = chrome + (mainPage() ? mainPage()->neededHeight() : 0);
    return {DevicePage::PageWidth, qMax(DevicePage::MinimumPageHeight, needed)};
}

void MainWindow::resizeProgrammatically(QSize size)
{
    // A page taller than the screen scrolls inside a window that fits the screen.
    QSize fitting = size.expandedTo(QSize(MinimumWidth, MinimumHeight));
    if (QScreen *screen = this->screen()) {
        const QSize available = screen->availableGeometry().size();
        // The vertical scroll bar takes its width from the page, which would then scroll
        // sideways too: the window grows until the page's narrowest width fits beside it.
        if (fitting.height() > available.height()) {
            // With a frame of 2 on each side and a scroll bar of, say, 16, a width of 1000 leaves
            // room for 980; a page that needs 990 makes the window 1010 wide.
            const int room = fitting.width() - 2 * FramelessFrame::FrameWidth -
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            const QWidget *page = m_pages[size_t(m_currentPage)];
            const int needed = page ? page->minimumSizeHint().width() : 0;
            if (needed > room)
                fitting.rwidth() += needed - room;
        }
        // Applied last, so the screen's limit wins over the added width and over the minimum size
        // asked for above.
        fitting = fitting.boundedTo(available);
    }
    m_frame->resizeProgrammatically(fitting);
}

bool MainWindow::resizedByUser() const
{
    return m_frame->resizedByUser();
}

// The page's least size is renewed in any case, but the window itself is resized only for the main
// page, and not when the user has sized or maximized it.
void MainWindow::relayoutMainWindow()
{
    keepPageSize();
    if (m_currentPage == PageId::Main && !resizedByUser() && !isMaximized())
        resizeProgrammatically(mainPageWindowSize());
    update();
}

void MainWindow::resizeForPage(PageId page)
{
    if (resizedByUser() || isMaximized())
        return;
    if (page == PageId::Main) {
        resizeProgrammatically(mainPageWindowSize());
        return;
    }
    PageCommands *commands = commandsOf(page);
    int width = (commands ? commands->pageWidth() : DevicePage::PageWidth) +
                PageTable::extraWindowWidth(page);
    // A page narrower than its own controls or than the row of tabs would scroll sideways or
    // cut tabs off behind the tab row's arrows: the window grows to hold both.
    const int frame = 2 * FramelessFrame::FrameWidth;
    if (const QWidget *widget = m_pages[size_t(page)]) {
        // minimumSize holds what was set explicitly and minimumSizeHint what a layout reports;
        // expandedTo takes the larger of each dimension.
        const QSize least = widget->minimumSize().expandedTo(widget->minimumSizeHint());
        // A page taller than the window scrolls downwards, and its scroll bar takes room too.
        const int room = OtherPageHeight - CaptionWidget::BandHeight - m_tabs->sizeHint().height() -
                         FramelessFrame::FrameWidth;
        const int bar =
            least.height() > room ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
        width = qMax(width, least.width() + bar + frame);
    }
    width = qMax(width, m_tabs->sizeHint().width() + frame);
    // Pages other than the main one share one height, so moving between them changes at most the
    // width, unless the screen is too small.
    resizeProgrammatically({width, OtherPageHeight});
}

// Returning false keeps the present tab. An unset m_loopSending counts as not sending.
bool MainWindow::tabChanging()
{
    if (m_loopSending && m_loopSending()) {
        userNotifier().notify(Severity::Information,
                              uiText("NAMESPACE_ADVANCED_SWITCH::String_Info"),
                              uiText("NAMESPACE_ADVANCED_SWITCH::Hint_Stop_Sending_First"));
        return false;
    }
    // Kept for tabChanged, which goes back to this tab when administrator access is refused.
    m_rememberedTab = m_tabs->currentIndex();
    return true;
}

void MainWindow::selectTab(int index)
{
    // The unchanged index is tested first, so choosing the present tab neither shows the hint nor
    // overwrites the remembered tab.
    if (index == m_tabs->currentIndex() || !tabChanging())
        return;
    m_tabs->setCurrentIndex(index);
}

void MainWindow::tabChanged(int index)
{
    const PageId page = m_pageTable.pageForTab(index);
    if (PageTable::needsAdministratorAccess(page) && !requestAdministratorAccess(this)) {
        // The tab row has already moved by now while m_currentPage has not. Going back silently
        // keeps currentChanged from running this method again.
        m_tabs->selectSilently(m_rememberedTab);
        const QString denied = uiText("Hint_Access_Denied");
        userNotifier().notify(Severity::Warning, denied, denied);
        return;
    }
    showPage(page);
    // Looked up only after showPage, which builds the page on its first visit; before that the
    // result would be null. The page is told true only when the device has answered and the link
    // is up.
    if (PageCommands *commands = commandsOf(page))
        commands->pageShown(m_device.deviceAnswered() && m_linkConnected);
    resizeForPage(page);
}

void MainWindow::keepPageSize()
{
    // Only the current page sets the least size of the stack (a stack otherwise takes the
    // largest of all its pages), and below that size the page scrolls, both ways, instead of
    // being squeezed or cut off.
    for (int i = 0; i < PageCount; ++i) {
        if (QWidget *page = m_pages[size_t(i)]) {
            const bool current = PageId(i) == m_currentPage;
            page->setSizePolicy(current ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
    }
    // Starting from 0 by 0 drops the least size left by the previous page. The main page then sets
    // a height only.
    QSize least(0, 0);
    if (m_currentPage == PageId::Main && mainPage())
        least.setHeight(mainPage()->neededHeight());
    else if (m_pages[size_t(m_currentPage)])
        least = otherPageLeastSize(m_currentPage);
    m_stack->setMinimumSize(least);
}

// The page must be built, since its widget is used without a test; keepPageSize checks that first.
QSize MainWindow::otherPageLeastSize(PageId page) const
{
    // Most pages place their controls at fixed positions, without a layout that could say how
    // much room they take: such a page needs the room its own window size gives it.
    const QWidget *widget = m_pages[size_t(page)];
    const PageCommands *commands = commandsOf(page);
    const int frame = 2 * FramelessFrame::FrameWidth;
    const int width = (commands ? commands->pageWidth() : DevicePage::PageWidth) +
                      PageTable::extraWindowWidth(page) - frame;
    const int height = OtherPageHeight - CaptionWidget::BandHeight - m_tabs->sizeHint().height() -
                       FramelessFrame::FrameWidth;
    QSize least = widget->minimumSize().expandedTo(widget->minimumSizeHint());
    // A page with a layout reports its own need. Without one, a page width of 1000 and no extra
    // width gives at least 996, the window less its frame on both sides.
    if (!widget->layout())
        least = least.expandedTo(QSize(width, height));
    return least;
}

// Changes the page without touching the tab row; callers that did not come from a tab change set
// the tab themselves. m_currentPage is set first because keepPageSize reads it.
void MainWindow::showPage(PageId page)
{
    m_currentPage = page;
    m_stack->setCurrentWidget(buildPage(page));
    keepPageSize();
    m_languageBox->setVisible(page == PageId::Main);
    emit currentPageChanged(page);
}

void MainWindow::acceleratorCommand(int id)
{
    switch (id) {
    case CommandEngineerView:
        toggleEngineerView();
        break;
    default:
        // The other hot keys act only while the page that owns them is current.
        if (m_pageTable.hotKeyPage(id) == m_currentPage && commandsOf(m_currentPage))
            commandsOf(m_currentPage)->command(id, 0);
        break;
    }
}

void MainWindow::toggleEngineerView()
{
    // Asked for in both directions, switching off included; a refusal leaves tabs and view as they
    // are.
    if (!requestAdministratorAccess(this))
        return;
    const bool present = !m_pageTable.uartTabPresent();
    // Inserting or removing a tab can change the current index, and tabChanged would take that for
    // a choice by the user.
    const QSignalBlocker blocker(m_tabs);
    if (present) {
        const int at = m_pageTable.setUartTabPresent(true);
        m_tabs->insertTab(at, PageTable::caption(PageId::Uart, m_device.enhancedDevice));
    } else {
        const int at = m_pageTable.setUartTabPresent(false);
        // The main page takes over before the tab goes, so the current page has a tab again when
        // the index is looked up below.
        if (m_currentPage == PageId::Uart) {
            showPage(PageId::Main);
            resizeForPage(PageId::Main);
        }
        m_tabs->removeTab(at);
    }
    // The index is worked out from the page, because a tab inserted or removed further left shifts
    // it: with one inserted at 2, the page at 3 is now at 4.
    m_tabs->setCurrentIndex(m_pageTable.tabForPage(m_currentPage));
    setEngineerViewState(present);
}

// Also runs when the user closes the debug window. Pages not built yet get the state later from
// buildPage.
void MainWindow::setEngineerViewState(bool on)
{
    m_engineerView = on;
    for (int i = 0; i < PageCount; ++i) {
        if (PageCommands *commands = commandsOf(PageId(i)))
            commands->setEngineerView(on);
    }
    if (on) {
        createDebugWindow();
        // Placed before it is shown, because moveEvent and resizeEvent move the debug window only
        // while it is visible.
        placeDebugWindow();
        m_debugWindow->show();
    } else if (m_debugWindow) {
        m_debugWindow->hide();
    }
    emit engineerViewChanged(on);
}

void MainWindow::placeDebugWindow()
{
    if (m_debugWindow)
        m_debugWindow->glueTo(frameGeometry());
}

void MainWindow::setOsdTabVisible(bool visible)
{
    // A repeated value stops here, so the tab is not inserted twice or removed when absent.
    if (visible == m_pageTable.osdTabShown())
        return;
    const QSignalBlocker blocker(m_tabs);
    if (visible) {
        const int at = m_pageTable.setOsdTabShown(true);
        m_tabs->insertTab(at, PageTable::caption(PageId::Osd, m_device.enhancedDevice));
    } else {
        const int at = m_pageTable.setOsdTabShown(false);
        if (m_currentPage == PageId::Osd) {
            showPage(PageId::Main);
            resizeForPage(PageId::Main);
        }
        m_tabs->removeTab(at);
    }
    m_tabs->setCurrentIndex(m_pageTable.tabForPage(m_currentPage));
}

void MainWindow::retitleTabs()
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        // Tabs can come and go, so a tab's index is not its PageId and has to be translated
        // through the page table.
        const PageId page = m_pageTable.pageForTab(i);
        m_tabs->setTabText(i, PageTable::caption(page, m_device.enhancedDevice));
    }
    // A page not built yet shows its record's caption, which may follow the device variant.
    for (int i = 0; i < PageCount; ++i) {
        if (auto *placeholder = dynamic_cast<PlaceholderPage *>(m_pages[size_t(i)]))
            placeholder->setCaptionKey(PageTable::captionKey(PageId(i), m_device.enhancedDevice));
    }
}

void MainWindow::retranslate()
{
    m_caption->setTitle(uiText("String_AppName"));
    setWindowTitle(uiText("String_AppName"));
    retitleTabs();
    for (int i = 0; i < PageCount; ++i) {
        if (PageCommands *commands = commandsOf(PageId(i)))
            commands->retranslate();
    }
    if (m_debugWindow)
        m_debugWindow->retranslate();
    // Announced last, when the built pages and the debug window have already taken the new texts.
    m_model.portsChanged();
}

void MainWindow::relistLanguages()
{
    if (!m_languages)
        return;
    QStringList languages;
    int current = -1;
    // On failure the box keeps the list it has.
    if (!m_languages->relistLanguages(languages, current))
        return;
    const QSignalBlocker blocker(m_languageBox);
    m_languageBox->clear();
    m_languageBox->addItems(languages);
    m_languageBox->setCurrentIndex(current);
}

void MainWindow::chooseLanguage(int index)
{
    if (!m_languages || index < 0)
        return;
    // The language is passed by name, not by index. The captions follow when languageChanged
    // reaches retranslate.
    m_languages->switchLanguage(m_languageBox->itemText(index));
}

// Returns at once; the message is handled when the event loop delivers it to event(). Qt takes
// ownership of a posted event, which is why it must be allocated with new.
void MainWindow::post(PrivateMessage message, const QString &text, const QString &caption,
                      int param)
{
    QCoreApplication::postEvent(this, new PrivateMessageEvent(message, text, caption, param));
}

bool MainWindow::event(QEvent *event)
{
    const int type = int(event->type());
    if (type >= UM_LINK_STATE && type <= UM_REBUILD_LAYOUT) {
        // The number alone is not enough: an event of another class in the same range fails the
        // cast and goes on to QWidget.
        if (auto *message = dynamic_cast<PrivateMessageEvent *>(event)) {
            handlePrivateMessage(*message);
            return true;
        }
    }
    return QWidget::event(event);
}

void MainWindow::handlePrivateMessage(const PrivateMessageEvent &message)
{
    switch (message.message()) {
    case UM_LINK_STATE:
        // Any parameter other than 1 means disconnected. The value is kept as well, because
        // tabChanged passes it on to pages shown later.
        m_linkConnected = message.param() == 1;
        if (DevicePage *page = mainPage())
            page->setLinkState(m_linkConnected);
        break;
    case UM_CLICK_GUARD:
        clickGuard();
        break;
    case UM_INFO_BOX:
        showBox(Severity::Information, message.text(), message.caption());
        break;
    case UM_WARNING_BOX:
        showBox(Severity::Warning, message.text(), message.caption());
        break;
    case UM_ERROR_BOX:
        showBox(Severity::Error, message.text(), message.caption());
        break;
    case UM_REBUILD_LAYOUT:
        rebuildLayout();
        break;
    }
}

void MainWindow::showBox(Severity severity, const QString &text, const QString &caption)
{
    const QMessageBox::Icon icon = severity == Severity::Error     ? QMessageBox::Critical
                                   : severity == Severity::Warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
    // A device that repeats an answer must not pile up boxes: one box per caption and text.
    // A closed box deletes itself, which empties its pointer.
    m_openBoxes.removeIf([](const auto &entry) { return entry.value().isNull(); });
    // The zero character keeps the two parts apart: without it, caption "ab" with text "c" and
    // caption "a" with text "bc" would share one key.
    const QString key = caption + QChar(0) + text;
    if (QMessageBox *open = m_openBoxes.value(key)) {
        open->raise();
        return;
    }
    // While a modal dialog (the login prompt) is open, a box behind it could not even be
    // clicked: it goes above that dialog.
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner || owner->window() == this)
        owner = this;
    auto *box = new QMessageBox(icon, caption, text, QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal and opened with show(), so the event that asked for the box is finished at once
    // and the window stays usable behind it.
    box->setWindowModality(Qt::NonModal);
    m_openBoxes.insert(key, box);
    box->show();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
    // Shift and the keypad flag do not count here, so Shift with an arrow still reaches the page;
    // Ctrl or Alt sends the key to the default handling.
    if (!arrow || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Left, up, right, down in the order of the command ids.
    const int offset = key == Qt::Key_Left    ? 0
                       : key == Qt::Key_Up    ? 1
                       : key == Qt::Key_Right ? 2
                                              : 3;
    if (PageCommands *commands = commandsOf(m_currentPage))
        commands->arrowKey(offset);
    // Accepted whatever arrowKey returns, so the key does not travel on to a parent.
    event->accept();
}

void MainWindow::wheelEvent(QWheelEvent *event)
{
    // Qt gives the delta in eighths of a degree, 120 for a common wheel notch, positive when
    // turned away from the user.
    if (PageCommands *commands = commandsOf(m_currentPage))
        commands->wheel(event->angleDelta().y(), event->modifiers());
    event->accept();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    // A hidden debug window is left alone; setEngineerViewState places it before showing it again.
    if (m_debugWindow && m_debugWindow->isVisible())
        placeDebugWindow();
    QWidget::moveEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    if (m_debugWindow && m_debugWindow->isVisible())
        placeDebugWindow();
    QWidget::resizeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Listeners run while the windows are still up. Closing is not refused, and the debug window
    // is only hidden here; the destructor deletes it.
    emit closing();
    if (m_debugWindow)
        m_debugWindow->hide();
    event->accept();
}
