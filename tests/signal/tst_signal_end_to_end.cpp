// The signal pages against qelvo-devsim over a pseudo-terminal: the read-all after connecting,
// a type and a format change and a picture value coming back from the device, the wall refusal
// and the board-configuration message of a position request the device refuses.
// With QELVO_SCREENSHOT_DIR set, the pages are also saved there as pictures.
#include "base/text_tables.h"
#include "common/devsim_process.h"
#include "common/recording_notifier.h"
#include "device/device_session.h"
#include "signal_fixtures.h"
#include "signal_window.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QtTest>

using Page = SignalSettingsPage;

namespace {

// This is an upper limit in milliseconds, not a delay: the waits that use it poll the event loop
// and end as soon as everythingRead() holds.
constexpr int ReadTimeoutMs = 60000;

// The main window's part of the dispatch's shell owner, as the program composes it.
class WindowShell final : public ShellTarget
{
public:
    // Not owned. The overrides use it without a null check, so Session::start() sets it before the
    // shell is handed to the dispatch.
    MainWindow *window = nullptr;
    void setOsdTabVisible(bool visible) override { window->setOsdTabVisible(visible); }
    void retitleTabs() override { window->retitleTabs(); }
    // The new matrix size is dropped because rebuildLayout() takes no arguments.
    void rebuildForMatrixSize(int, int) override { window->rebuildLayout(); }
    void relayoutMainWindow() override { window->relayoutMainWindow(); }
};

// Every object of a connected program that these pages need, on the real link.
struct Session
{
    QTemporaryDir dir;
    DevsimProcess devsim;
    RecordingNotifier notifier;
    DeviceSession device;
    // Members are initialised in declaration order, so this reference has to stay after device and
    // before the two models that are built from it.
    BoardStates &boards = device.boards();
    SignalSettingsModel model{device.device(), boards, device.link(), &device.link()};
    FineTuneModel fineTune{device.device(), boards, device.link(), model, &device.link()};
    FakeWall wall;
    WindowShell shell;
    // Declared last so that it is destroyed first, while the models, the link and the device it
    // was built on still exist.
    std::unique_ptr<SignalWindow> win;

    // Returns false at the first step that fails. True means only that the read-all was started:
    // the answers arrive through the event loop, so callers still have to wait for
    // everythingRead().
    bool start(const QStringList &devsimArguments)
    {
        // Serial ports are locked by file name, so every session gets its own.
        const QString pty = dir.path() + "/" + QFileInfo(dir.path()).fileName() + "-pty";
        if (!devsim.start(QStringList{"--pty", pty, "--no-search"} + devsimArguments))
            return false;
        // The notifier listens before the link is opened, so messages raised during the connect
        // are recorded too.
        notifier.listenTo(device);
        notifier.listenTo(model);
        notifier.listenTo(fineTune);
        model.setWallPorts(&wall);
        fineTune.setWallPorts(&wall);
        win = std::make_unique<SignalWindow>(device.device(), model, fineTune, device.link());
        shell.window = win->window.get();
        DispatchTargets targets;
        targets.shell = &shell;
        targets.signal = &model;
        targets.fineTune = &fineTune;
        // The targets are set before connecting, so the answers to the very first reads already
        // find the models and the shell.
        device.setTargets(targets);
        device.link().setChosenPortName(pty);
        // The read-all is tried only when the connect succeeded.
        return device.link().connectOrToggle() && device.flow().readAll();
    }
    // The read-all after the first route table has reached the last port of both kinds.
    bool everythingRead(int outputs, int inputs)
    {
        // The counts are compared first, so the last port (index 71 of 72) is looked up only once
        // the tables have the expected size. The empty queue then shows that no request is still
        // waiting to be sent.
        return boards.outputCount() == outputs && boards.inputCount() == inputs &&
               boards.output(outputs - 1).formatKnown && boards.input(inputs - 1).formatKnown &&
               device.link().queuedCount(TransportMode::Uart) == 0;
    }
    Page &page() const { return *win->signalPage(); }
    FineTunePage &fineTunePage() const { return *win->fineTunePage(); }
    QComboBox *combo(int id) const { return page().controlAs<QComboBox>(id); }
};

void choose(QComboBox *box, int entry)
{
    // Setting the index in code does not emit activated(), which Qt reserves for a choice by the
    // user. It is therefore emitted by hand, and it also fires when the entry was already the
    // current one.
    box->setCurrentIndex(entry);
    emit box->activated(entry);
}

void release(QSlider *slider, int value)
{
    // Plays a whole drag: press, move, let go. The move alone only updates the page; the value is
    // sent when the slider is released.
    slider->setSliderDown(true);
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
}

// Saves the main window showing a page, when pictures were asked for.
void picture(Session &session, PageId page, const QString &name)
{
    const QString folder = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    // Without the variable nothing happens, not even the page switch below, so a test that needs a
    // certain page must call showPage() itself.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    session.win->showPage(page);
    // Lets pending layout and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    session.win->window->grab().save(folder + "/" + name + ".png");
}

void writeChineseLanguage(const QString &path)
{
    QFile file(path);
    // A failed QVERIFY leaves only this helper; the calling test is marked as failed but carries
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([Matrix-Ctrl]
String_SettingSignal=信号设置
String_PictureQuality=微调:画质
String_PictureQuality_And_Position=微调:画质和位置
String_MatrixSwitch=矩阵切换
String_InputBoard=输入板
String_OutputBoard=输出板
String_Label=标签
String_InputType=输入类型
String_InputFormat=输入格式
String_OutputType=输出类型
String_OutputFormat=输出格式
String_NoSignal=无信号
String_ReadVersionInfo=读取版本:
String_MainBoard=主板
String_KeyBoard=按键板
String_KDMCU=输出KDMCU
Button_SetAllDVI=全部DVI
Button_SetAllVGA=全部VGA
Button_ReadAll=全部读取
String_Audio_Select=音频选择
String_Auto=自动
String_External=外部
Button_Read=读取
Button_LoadDefault=恢复默认
String_Select_Port_PQ=选择画质微调端口
String_Brightness=亮度
String_Contrast=对比度
String_Saturation=饱和度
String_Sharpness=锐度
String_Temperature=色温
String_R_Gain=红增益
String_G_Gain=绿增益
String_B_Gain=蓝增益
String_R_Offset=红偏移
String_G_Offset=绿偏移
String_B_Offset=蓝偏移
String_Select_Port_Position=选择位置微调端口
String_Read_Input_Src=读取输入源
String_Overscan_Fine_Tune=输入板:CVBS或分量画面位置调整
String_Overscan_Fine_Tune_OutputBoard=输出板:画面位置调整
String_VGA_Fine_Tune=VGA输入位置调整
String_H_Start=水平起点
String_V_Start=垂直起点
String_H_Size=水平尺寸
String_V_Size=垂直尺寸
String_Auto_Config=自动调整
String_Cool=冷色
String_Medium=中性
String_Warm=暖色
Button_AllInON=全部输入OSD开
Button_AllOutON=全部输出OSD开
Button_AllOutReset=全部输出OSD复位
String_ON=开
String_OFF=关
Button_Set=设置
Button_Set=设置
[SettingPage]
)");
}

} // namespace

class TestSignalEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void changesComeBackFromTheDevice();
    void pagesLookFinished_data();
    void pagesLookFinished();
};

// One long session whose steps build on each other: the format given to output 1 here is what
// makes the device refuse the position request at the end.
void TestSignalEndToEnd::changesComeBackFromTheDevice()
{
    Session session;
    QVERIFY2(session.start({"--outputs", "72", "--inputs", "72", "--input-types", "3,4,5,6,7,9",
                            "--output-types", "7,3,10,2,1,8,4,6"}),
             qPrintable(session.devsim.errorText()));
    QTRY_VERIFY_WITH_TIMEOUT(session.everythingRead(72, 72), ReadTimeoutMs);
    picture(session, PageId::SignalSettings, "signal_settings_72x72_normal");
    session.win->setEngineerView(true);
    session.win->showPage(PageId::SignalSettings);
    Page &page = session.page();
    QCOMPARE(page.controlAs<QLabel>(Page::InputTiming + 1)->text(), QStringLiteral("720x576i50"));
    // Row 3 is output 4, which got the fourth value of the output type list, 2.
    QCOMPARE(session.combo(Page::OutputType + 3)->currentText(), QStringLiteral("HDBST-HDMI"));
    picture(session, PageId::SignalSettings, "signal_settings_72x72");

    // Through 72 inputs and 72 outputs with the keys the main window forwards.
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(session.win->window.get(), Qt::Key_Right);
    // With 16 rows a page, four steps lead from input 1 to the page starting at 65. Its row 7 is
    // input 72, and the rows from 8 on are hidden.
    QCOMPARE(page.controlAs<QLabel>(Page::InputNumber + 7)->text(), QStringLiteral("72"));
    QVERIFY(!page.control(Page::InputNumber + 8)->isVisible());
    // A fifth step wraps the inputs round to the first page, and Up wraps the outputs back to
    // their last one, 65 to 72. Row 0 must be input 1 and output 1 again for the changes below.
    QTest::keyClick(session.win->window.get(), Qt::Key_Right);
    QTest::keyClick(session.win->window.get(), Qt::Key_Up);
    QCOMPARE(page.controlAs<QLabel>(Page::OutputNumber)->text(), QStringLiteral("65"));
    QTest::keyClick(session.win->window.get(), Qt::Key_Down);

    // Input 1 (DVI) becomes VGA; output 1 (HDMI) takes 1280x1024p60.
    choose(session.combo(Page::InputType), 3);
    // The list entry and the board's type code are different numbers: entry 3 stands for type 6,
    // VGA.
    QTRY_COMPARE(session.boards.input(0).type, 6);
    QTRY_COMPARE(session.combo(Page::InputType)->currentText(), QStringLiteral("VGA"));
    choose(session.combo(Page::OutputFormat), 2);
    QTRY_COMPARE(session.boards.output(0).outputFormat, 2);
    QCOMPARE(session.combo(Page::OutputFormat)->currentText(), QStringLiteral("1280x1024p60"));
    QCOMPARE(session.devsim.isRunning(), true);

    // A stitched output refuses the change and nothing reaches the device.
    session.wall.outputs = {1};
    // Wall ports count from 0, so the 1 in the set is output 2, the second row.
    choose(session.combo(Page::OutputType + 1), 4);
    QCOMPARE(session.combo(Page::OutputType + 1)->currentIndex(), 0);
    QCOMPARE(session.notifier.lastText(),
             QStringLiteral("Current port is used in TV Wall, can not change its settings!"));
    // With no wall left, the refusal further down can only be the device's.
    session.wall.outputs.clear();

    // The picture: brightness 128 on Output1, read back from the device.
    session.win->showPage(PageId::FineTune);
    FineTunePage &fineTune = session.fineTunePage();
    choose(fineTune.controlAs<QComboBox>(FineTunePage::PicturePortList), 0);
    release(fineTune.slider(FineTuneModel::Brightness), 128);
    // Choosing the port again clears the sliders, so the 128 seen later must come from the read
    // and not from the drag.
    choose(fineTune.controlAs<QComboBox>(FineTunePage::PicturePortList), 0); // sliders to 0
    QCOMPARE(fineTune.slider(FineTuneModel::Brightness)->value(), 0);
    QVERIFY(session.fineTune.pictureRead(FineTuneModel::PictureGroup::Basic));
    QTRY_COMPARE(fineTune.slider(FineTuneModel::Brightness)->value(), 128);
    QCOMPARE(fineTune.controlAs<QLineEdit>(FineTunePage::PictureField)->text(),
             QStringLiteral("128"));

    // Output 1 now scales to 1280x1024, which its board cannot move the picture at.
    session.notifier.clear();
    // The list holds the inputs first: entries 0 to 71 are the 72 inputs, and 72 is Output1.
    choose(fineTune.controlAs<QComboBox>(FineTunePage::PositionPortList), 72);
    // The page itself allows the move, so the request does go out and the refusal comes from the
    // device.
    QVERIFY(fineTune.control(FineTunePage::OverscanSlider)->isEnabled());
    release(fineTune.slider(FineTuneModel::HStart), 40);
    // Exactly one message is expected, which holds only because the earlier wall refusal was
    // cleared from the notifier.
    QTRY_COMPARE(session.notifier.count(), 1);
    QCOMPARE(session.notifier.lastText(),
             QStringLiteral("Board config is not right for finetune!\r\nThe input resolution of "
                            "OutputBoard must be 1920x1080P;     and the output resolution of "
                            "OutputBoard must be 1024x768P/1280x720P/1920x1080P if its output "
                            "type is HDMI/DVI/VGA."));
    // The refused 40 must not stay in the field.
    QCOMPARE(fineTune.controlAs<QLineEdit>(FineTunePage::OverscanField)->text(), QString());
    picture(session, PageId::FineTune, "fine_tune_72x72");
}

void TestSignalEndToEnd::pagesLookFinished_data()
{
    // Names and types have to match the QFETCH lines of pagesLookFinished().
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QStringList>("options");
    const QStringList uhd = {"--enhanced", "--alt-uhd",      "--input-types",
                             "9,10,3,6",   "--output-types", "11,12,7,8"};
    QTest::newRow("8x4") << 8 << 4 << false << QStringList{"--output-types", "7,2,8,3"};
    QTest::newRow("16x16 enhanced UHD") << 16 << 16 << false << uhd;
    QTest::newRow("16x16 Chinese")
        << 16 << 16 << true << QStringList{"--input-types", "3,4,5,6,7,9"};
}

// Reads a whole device and checks that nothing of the pages lies outside the window; with
// QELVO_SCREENSHOT_DIR set, the pictures show the rest.
void TestSignalEndToEnd::pagesLookFinished()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(bool, chinese);
    QFETCH(QStringList, options);
    Session session;
    QVERIFY2(session.start(QStringList{"--outputs", QString::number(outputs), "--inputs",
                                       QString::number(inputs)} +
                           options),
             qPrintable(session.devsim.errorText()));
    QTRY_VERIFY_WITH_TIMEOUT(session.everythingRead(outputs, inputs), ReadTimeoutMs);
    if (chinese) {
        const QString path = session.dir.filePath("Language-中文.ini");
        writeChineseLanguage(path);
        QVERIFY(TextTables::instance().loadFile(path) == IniReadResult::Read);
        TextTables::instance().notifyLanguageChanged(); // both read-alls run again
        // The texts are in place at once, but the repeated reads have to finish before the pages
        // are measured.
        QTRY_VERIFY_WITH_TIMEOUT(session.everythingRead(outputs, inputs), ReadTimeoutMs);
    }
    // The engineer view shows controls that the normal view hides, so more has to fit into the
    // window.
    session.win->setEngineerView(true);
    for (PageId pageId : {PageId::SignalSettings, PageId::FineTune}) {
        session.win->showPage(pageId);
        QWidget *page = session.win->window->page(pageId);
        for (QWidget *child : page->findChildren<QWidget *>()) {
            // findChildren() also returns nested widgets, whose geometry is relative to their own
            // parent; only direct children can be compared with the page's rectangle.
            // isVisibleTo() leaves out controls that were hidden on purpose.
            if (child->isVisibleTo(page) && child->parentWidget() == page)
                QVERIFY2(page->rect().contains(child->geometry()), qPrintable(child->objectName()));
        }
    }
    // The row "16x16 enhanced UHD" becomes "16x16_enhanced_uhd" in the file names.
    const QString name = QString(QTest::currentDataTag()).replace(' ', '_').toLower();
    picture(session, PageId::SignalSettings, "signal_settings_" + name);
    picture(session, PageId::FineTune, "fine_tune_" + name);
    if (chinese) {
        // The text tables are shared by the whole process, so the default texts are restored for
        // whatever runs next.
        TextTables::instance().resetToDefaults();
        TextTables::instance().notifyLanguageChanged();
    }
}

QTEST_MAIN(TestSignalEndToEnd)
#include "tst_signal_end_to_end.moc"
