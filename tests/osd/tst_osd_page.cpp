// The OSD page offscreen: which controls a port enables, the line length limits, the tab
// replacement of the text field, and the commands other pages pass to it.
#include "base/click_guard.h"
#include "base/text_tables.h"
#include "osd/ui/glyph_editor.h"
#include "osd/ui/osd_page.h"
#include "osd_model_fixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

struct Fixture : OsdModelFixture
{
    // The model belongs to the base, so it exists before the page that refers to it and is
    // destroyed after it.
    OsdPage page{model};

    Fixture()
    {
        model.portListChanged();
        page.resize(1000, 540);
        page.show();
    }
    void setInputType(int input, int type)
    {
        const char bytes[] = {char(input), char(0xE0), char(type)};
        boards.onTypeAnswer(QByteArrayView(bytes, 3));
    }
    // This also counts a disabled group between the control and the page, but leaves out the state
    // of the page itself.
    bool enabled(int id) const { return page.control(id)->isEnabledTo(&page); }
};

} // namespace

class TstOsdPage : public QObject
{
    Q_OBJECT

private slots:
    void portKindEnablesControls_data();
    void portKindEnablesControls();
    void lineFieldsKeepToTheModeLimit();
    void tabBecomesFourBlanksAtOnce();
    void clicksPassTheGuardCommandsDoNot();
    void glyphEditorsInTheEngineerView();
    void nothingCoversTheGlyphEditors_data();
    void nothingCoversTheGlyphEditors();
    void glyphEditorPaintsWithItsBrush();
};

void TstOsdPage::portKindEnablesControls_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("inputType");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("others");
    // An input type of -1 means that no board answer is given, as the port is an output.
    QTest::newRow("output") << 3 << -1 << true << true;
    QTest::newRow("VGA input") << 16 + 2 << 6 << true << false;
    QTest::newRow("fiber input") << 16 + 2 << 0 << false << false;
}

void TstOsdPage::portKindEnablesControls()
{
    QFETCH(int, port);
    QFETCH(int, inputType);
    Fixture f;
    if (inputType >= 0)
        f.setInputType(port - 16, inputType);
    f.model.selectPort(port);
    // The port list stays usable for every kind of port; otherwise nobody could leave a port that
    // allows nothing else.
    QVERIFY(f.enabled(OsdPage::PortList));
    QTEST(f.enabled(OsdPage::DisplayOn), "display");
    QTEST(f.enabled(OsdPage::DisplayOff), "display");
    QTEST(f.enabled(OsdPage::Read), "others");
    QTEST(f.enabled(OsdPage::FontSet), "others");
    QTEST(f.enabled(OsdPage::TextSet), "others");
    QTEST(f.enabled(OsdPage::FirstTextColour), "others");
}

void TstOsdPage::lineFieldsKeepToTheModeLimit()
{
    Fixture f;
    f.model.setTextModeList(2); // 3x4
    QLineEdit *field = f.page.lineField(0);
    QVERIFY(field->isVisibleTo(&f.page));
    QVERIFY(!f.page.textField()->isVisibleTo(&f.page));
    QTest::keyClicks(field, "Platform twelve");
    // In 3x4 mode a field takes 11 characters: "Platform" with the blank makes 9, so only "tw" of
    // the last word fits. The model must hold the same cut text as the field.
    QCOMPARE(field->text(), QString("Platform tw"));
    QCOMPARE(f.model.lineFields()[0], QString("Platform tw"));

    // A longer limit keeps the text; a shorter one cuts the field at once.
    f.model.setTextModeList(1);
    // These 15 characters are first held to the 14 of the 3x3 mode. Going back to 3x4 then leaves
    // 11, "Gate 123456".
    f.model.setLineField(1, "Gate 1234567890");
    f.model.setTextModeList(2);
    QCOMPARE(f.page.lineField(1)->text(), QString("Gate 123456"));
}

void TstOsdPage::tabBecomesFourBlanksAtOnce()
{
    Fixture f;
    f.model.setTextModeList(0);
    QPlainTextEdit *text = f.page.textField();
    QVERIFY(text->isVisibleTo(&f.page));
    text->setFocus();
    QTest::keyClicks(text, "ab");
    // The cursor is put between a and b, so the result shows that the blanks go in at the cursor
    // and that x follows them. It also shows that Tab does not move the focus away.
    QTest::keyClick(text, Qt::Key_Left);
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClicks(text, "x");
    QCOMPARE(text->toPlainText(), QString("a    xb"));
    QCOMPARE(f.model.text(), QString("a    xb"));
}

void TstOsdPage::clicksPassTheGuardCommandsDoNot()
{
    Fixture f;
    // The guard is one instance for the whole program, so a click in an earlier test could still
    // hold it.
    clickGuardInstance().release();
    auto *off = qobject_cast<QPushButton *>(f.page.control(OsdCommand::AllOutputsOff));
    off->click();
    off->click(); // within 250 ms: dropped
    QCOMPARE(f.sender.sent.size(), 1);
    // These commands follow within the time in which the second click was dropped, yet all three
    // are sent, since commands do not ask the guard.
    QVERIFY(f.page.command(OsdCommand::AllInputsOn, 0));
    QVERIFY(f.page.command(OsdCommand::AllOutputsOn, 0));
    QVERIFY(f.page.command(OsdCommand::AllOutputsReset, 0));
    QCOMPARE(f.sender.frames(),
             (QList<QByteArray>{ControlFrame::make(0x87, QByteArray::fromHex("fe0000")),
                                ControlFrame::make(0x87, QByteArray::fromHex("fe4001")),
                                ControlFrame::make(0x87, QByteArray::fromHex("fe0001")),
                                ControlFrame::make(0x88, QByteArray::fromHex("fe8008"))}));
    // Owner-drawn colour buttons are not guarded.
    clickGuardInstance().release();
    // Taking the guard here puts the page in the state just after a click. The colour button must
    // still send, which makes the fifth frame.
    QVERIFY(clickGuard());
    qobject_cast<QPushButton *>(f.page.control(OsdPage::FirstTextColour))->click();
    QCOMPARE(f.sender.sent.size(), 5);

    const QString dir = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    // The picture is saved only if the environment variable names a folder; the checks do not
    // depend on it.
    if (!dir.isEmpty()) {
        QTest::qWait(50);
        f.page.grab().save(dir + "/osd_page_filled.png");
    }
}

void TstOsdPage::glyphEditorsInTheEngineerView()
{
    Fixture f;
    QWidget *editor = f.page.glyphEditor(13);
    QVERIFY(!editor->isVisibleTo(&f.page));
    QCOMPARE(f.page.pageWidth(), 1000);
    f.page.setEngineerView(true);
    QVERIFY(editor->isVisibleTo(&f.page));
    // Editor 13 stands in the second row, fourth column: 13 is 10 plus 3. That gives x = 5 + 3 *
    // 136 = 413 and y = 400 + 136 = 536.
    QCOMPARE(editor->geometry(), QRect(5 + 3 * 136, 400 + 136, 129, 129));
    QCOMPARE(editor->toolTip(), QString("3-Start"));
    QCOMPARE(f.page.glyphEditor(0)->toolTip(), QString("0-Normal"));
    // The tenth column begins at 5 + 9 * 136 = 1229 and is 129 wide, so the page must be at least
    // 1358 wide to show it.
    QVERIFY(f.page.pageWidth() >= 5 + 9 * 136 + 129);
    // The page's own controls end above the editors.
    QTest::qWait(20);
    // Only widgets that share their parent with the text button are measured. Their lower edge is
    // mapped into the editors' parent, because the limit of 400 is counted there.
    for (QWidget *child : f.page.findChildren<QWidget *>()) {
        if (child->isVisibleTo(&f.page) &&
            child->parentWidget() == f.page.control(OsdPage::TextSet)->parentWidget())
            QVERIFY2(child->mapTo(f.page.glyphEditor(0)->parentWidget(), QPoint(0, child->height()))
                             .y() <= 400,
                     qPrintable(child->objectName()));
    }

    // At the window's height the editors are reached downwards only: the downward scroll bar
    // leaves every glyph column in view.
    f.page.resize(f.page.minimumSizeHint().width(), 500);
    f.page.show();
    QTest::qWait(20);
    const auto *scroll = f.page.findChild<QScrollArea *>();
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    f.page.hide();

    const QString dir = qEnvironmentVariable("QELVO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        f.page.resize(f.page.pageWidth(), 680);
        QTest::qWait(50);
        f.page.grab().save(dir + "/osd_page_engineer.png");
    }
    f.page.setEngineerView(false);
    QVERIFY(!editor->isVisibleTo(&f.page));
}

void TstOsdPage::nothingCoversTheGlyphEditors_data()
{
    QTest::addColumn<int>("mode"); // of the text-mode list: 0 Normal, 1 3x3, 2 3x4
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("language"); // a language file, empty for the built-in texts
    // The resource folder comes from the build as a string literal and is joined to the file name
    // by the compiler.
    const QString chinese = QStringLiteral(QELVO_RESOURCES_DIR "/Language-中文.ini");
    for (const QString &language : {QString(), chinese}) {
        const char *name = language.isEmpty() ? "English" : "Chinese";
        QTest::addRow("%s Normal", name) << 0 << false << language;
        QTest::addRow("%s 3x3", name) << 1 << false << language;
        QTest::addRow("%s 3x4", name) << 2 << false << language;
        QTest::addRow("%s hidden mark", name) << 0 << true << language;
    }
}

// The glyph editors keep their places; every group of the page lies clear of them and of the
// other groups, in every text mode, with the hidden mark and in every language.
void TstOsdPage::nothingCoversTheGlyphEditors()
{
    QFETCH(int, mode);
    QFETCH(bool, hidden);
    QFETCH(QString, language);
    if (!language.isEmpty()) {
        // The language is loaded before the page is created, so the groups are laid out with the
        // texts of this row from the start.
        QCOMPARE(TextTables::instance().loadFile(language), IniReadResult::Read);
        TextTables::instance().notifyLanguageChanged();
    }
    {
        // The inner block ends the page's life before the built-in texts are restored below, so
        // the change of language does not reach it.
        Fixture f;
        f.page.setEngineerView(true);
        f.model.setTextModeList(mode);
        f.model.setHidden(hidden);
        f.page.resize(f.page.pageWidth(), 700);
        QTest::qWait(20);

        QWidget *content = f.page.glyphEditor(0)->parentWidget();
        QList<QRect> editors;
        for (int glyph = 0; glyph < 20; ++glyph) {
            QWidget *editor = f.page.glyphEditor(glyph);
            // Twenty editors stand in two rows of ten: the remainder by 10 gives the column, the
            // quotient the row. The places are the same in every data row.
            QCOMPARE(editor->geometry(),
                     QRect(5 + (glyph % 10) * 136, 400 + (glyph / 10) * 136, 129, 129));
            editors.append(editor->geometry());
        }
        QList<QPair<QString, QRect>> groups;
        // The outermost groups, wherever they sit below the page's content.
        for (QGroupBox *box : content->findChildren<QGroupBox *>()) {
            // The search also finds groups inside other groups. Walking up to the content drops
            // those, since an inner group naturally overlaps the one around it.
            bool outermost = box->isVisibleTo(&f.page);
            for (QWidget *up = box->parentWidget(); outermost && up != content;
                 up = up->parentWidget())
                outermost = !qobject_cast<QGroupBox *>(up);
            if (outermost)
                groups.append(
                    {box->title(), QRect(box->mapTo(content, QPoint(0, 0)), box->size())});
        }
        // With no groups found the loops below would pass without checking anything, so a minimum
        // is demanded first.
        QVERIFY(groups.size() >= 6);
        for (int i = 0; i < groups.size(); ++i) {
            for (const QRect &editor : editors)
                QVERIFY2(!groups[i].second.intersects(editor), qPrintable(groups[i].first));
            // Starting at i + 1 compares each pair once and never a group with itself.
            for (int j = i + 1; j < groups.size(); ++j)
                QVERIFY2(!groups[i].second.intersects(groups[j].second),
                         qPrintable(groups[i].first + " / " + groups[j].first));
        }
        // The page scrolls far enough to reach what lies below.
        QVERIFY(content->height() >= 400 + 136 + 129);
        for (const auto &group : groups)
            QVERIFY(content->height() >= group.second.bottom());
    }
    // The text tables are shared by the whole program, so the next test must not inherit the
    // language of this one.
    TextTables::instance().resetToDefaults();
    TextTables::instance().notifyLanguageChanged();
}

void TstOsdPage::glyphEditorPaintsWithItsBrush()
{
    Fixture f;
    f.page.setEngineerView(true);
    QWidget *editor = f.page.glyphEditor(1);
    // A glyph dot is 8 pixels wide and high; the added 4 aims at its middle, away from the edges
    // between dots.
    const auto cell = [](int row, int column) { return QPoint(column * 8 + 4, row * 8 + 4); };
    const GlyphSet &glyphs = f.model.glyphs();
    // Glyph 1 starts with rows 7 and 8 partly set: a press on a clear cell paints set cells.
    QTest::mousePress(editor, Qt::LeftButton, {}, cell(0, 0));
    QTest::mouseMove(editor, cell(0, 1));
    // The event is built by hand to state that the left button is held during the move. The button
    // that caused the event is none, as for any mouse move.
    QMouseEvent move(QEvent::MouseMove, cell(0, 2), editor->mapToGlobal(cell(0, 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &move);
    QTest::mouseRelease(editor, Qt::LeftButton, {}, cell(0, 2));
    QVERIFY(glyphs.pixel(1, 0, 0));
    QVERIFY(glyphs.pixel(1, 0, 2));
    // A press on a set cell takes "clear" as the brush.
    QTest::mousePress(editor, Qt::LeftButton, {}, cell(8, 8));
    QMouseEvent clearing(QEvent::MouseMove, cell(7, 8), editor->mapToGlobal(cell(7, 8)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &clearing);
    QTest::mouseRelease(editor, Qt::LeftButton, {}, cell(7, 8));
    QVERIFY(!glyphs.pixel(1, 8, 8));
    QVERIFY(!glyphs.pixel(1, 7, 8));
    // Moving without the button paints nothing; a double click toggles.
    QMouseEvent idle(QEvent::MouseMove, cell(3, 3), editor->mapToGlobal(cell(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &idle);
    QVERIFY(!glyphs.pixel(1, 3, 3));
    QMouseEvent twice(QEvent::MouseButtonDblClick, cell(5, 5), editor->mapToGlobal(cell(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &twice);
    QVERIFY(glyphs.pixel(1, 5, 5));
    // The leftmost dot is the lowest bit: columns 0, 1 and 2 of the first row give 1 + 2 + 4 = 7.
    // This also confirms column 1, which the stroke passed and no check above covers.
    QCOMPARE(f.model.glyphs().data(1)[0], uint8_t(0x07));
}

// Widgets need a full application object, unlike the model's test, which runs without one.
QTEST_MAIN(TstOsdPage)
#include "tst_osd_page.moc"
