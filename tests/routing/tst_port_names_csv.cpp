// Port names to and from a spreadsheet table: a round trip keeps every name, the forms other
// programs write are read, and a bad row refuses the whole file with its line number.
#include "routing/port_names_csv.h"
#include "routing/routing_model.h"

#include <QTest>

// Exports, parses and applies tables held in memory, so no file or application object is needed.
// The parser is given the matrix size and returns either rows or an error text with no rows, and
// only rows from a good parse are applied. One test goes through all three steps, one reads a
// table written by hand, and one runs a list of bad tables.
class TestPortNamesCsv : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsEveryName()
    {
        RoutingModel source;
        source.build(4, 3);
        source.setName(source.outputIndex(0), QStringLiteral("投影机 左"));
        // Holds both a comma and quotes, so the field must be quoted and its inner quotes doubled.
        source.setName(source.outputIndex(2), QStringLiteral("Stage, \"main\""));
        source.setName(source.inputIndex(1), QStringLiteral("Keys, two"));
        const QByteArray table = exportPortNamesCsv(source);
        // The three bytes are the UTF-8 byte order mark.
        QVERIFY(table.startsWith("\xEF\xBB\xBF"
                                 "side,number,name\r\n"));
        QVERIFY(table.contains("output,3,\"Stage, \"\"main\"\"\"\r\n"));

        const PortNamesCsv read = parsePortNamesCsv(table, 4, 3);
        QVERIFY2(read.ok(), qPrintable(read.error));
        // 4 outputs and 3 inputs give 7 rows, so ports without a name of their own are exported
        // too.
        QCOMPARE(read.rows.size(), 7);
        RoutingModel target;
        target.build(4, 3);
        // The source has no name for output 2, so its row must clear this one; skipping empty
        // names would leave "stale" behind.
        target.setName(target.outputIndex(1), QStringLiteral("stale"));
        applyPortNames(target, read.rows);
        for (int index = 0; index < source.portCount(); ++index)
            QCOMPARE(target.port(index).name, source.port(index).name);
        QVERIFY(!target.hasCustomName(target.outputIndex(1))); // an empty name is the default
    }

    void readsSemicolonsWithoutMarkAndAnyCase()
    {
        // Line ends are a bare \n, one semicolon is inside quotes and must stay in the name, and
        // the spaces around "input" and "1" must be dropped.
        const QByteArray table = "Side;Number;Name\n"
                                 "OUTPUT;2;\"Left; wall\"\n"
                                 "input ; 1 ;Camera\n";
        const PortNamesCsv read = parsePortNamesCsv(table, 2, 1);
        QVERIFY2(read.ok(), qPrintable(read.error));
        // The table leaves out output 1 and is still accepted: not every port needs a row.
        QCOMPARE(read.rows.size(), 2);
        QCOMPARE(read.rows[0].isInput, false);
        // Row numbers stay as written, counted from 1.
        QCOMPARE(read.rows[0].number, 2);
        QCOMPARE(read.rows[0].name, QStringLiteral("Left; wall"));
        QCOMPARE(read.rows[1].isInput, true);
        QCOMPARE(read.rows[1].name, QStringLiteral("Camera"));
    }

    void badRowRefusesTheFile_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("error");
        const QByteArray head = "side,number,name\r\n";
        QTest::newRow("no such output") << head + "output,1,A\r\noutput,5,B\r\n"
                                        << "line 3: the matrix has no output 5 (4 outputs)";
        // Ports are numbered from 1, so 0 is below the range.
        QTest::newRow("no such input") << head + "input,0,A\r\n"
                                       << "line 2: the matrix has no input 0 (2 inputs)";
        QTest::newRow("unknown side") << head + "monitor,1,A\r\n"
                                      << "line 2: side \"monitor\" is neither output nor input";
        QTest::newRow("control character") << head + "output,1,\"A\tB\"\r\n"
                                           << "line 2: the name holds a control character";
        // One character over the limit.
        QTest::newRow("too long") << head + "output,1," + QByteArray(260, 'x') + "\r\n"
                                  << "line 2: the name has 260 characters, at most 259";
        // A quoted line break is read as part of the name, and no name may hold one.
        QTest::newRow("quoted break") << head + "output,1,A\r\noutput,2,\"two\nlines\"\r\n"
                                      << "line 3: the name holds a control character";
        QTest::newRow("short row") << head + "output,1,A\r\noutput,2\r\n"
                                   << "line 3: 2 fields, not 3 (side, number, name)";
        QTest::newRow("open quote") << head + "output,1,\"open\r\n"
                                    << "line 2: a quoted field is not closed or not separated";
        QTest::newRow("no header")
            << QByteArray("output,1,A\r\n") << "line 1: the header row must be side, number, name";
        QTest::newRow("not UTF-8") << head + "output,1,\xff\xfe\r\n"
                                   << "line 1: the file is not UTF-8 text";
    }
    void badRowRefusesTheFile()
    {
        QFETCH(QByteArray, table);
        QFETCH(QString, error);
        const PortNamesCsv read = parsePortNamesCsv(table, 4, 2);
        QCOMPARE(read.error, error);
        QVERIFY(read.rows.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestPortNamesCsv)
#include "tst_port_names_csv.moc"
