// placeholder
#include <QTest>
class TstOsdModel : public QObject { Q_OBJECT };
QTEST_APPLESS_MAIN(TstOsdModel)
#include "tst_osd_model.moc"
