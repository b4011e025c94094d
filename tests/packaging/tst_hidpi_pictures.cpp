// The pictures painted in code at 100 %, 150 % and 200 %: drawn at the device pixel ratio (so
// sharp, not scaled up) with unchanged logical sizes, and the caption laid out the same.
#include "routing/ui/routing_pictures.h"
#include "shell/caption_widget.h"

#include <QPainter>
#include <QTest>

namespace {

// The leftmost column of the caption where the black title text starts, in logical pixels.
int titleLeft(CaptionWidget &caption, qreal ratio)
{
    QPixmap picture(caption.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    caption.render(&picture);
    const QImage image = picture.toImage();
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 40)
                return int(x / ratio);
        }
    }
    return -1;
}

} // namespace

class TstHiDpiPictures : public QObject
{
    Q_OBJECT

private slots:
    void routingPicturesAreDrawnForTheRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }

    void routingPicturesAreDrawnForTheRatio()
    {
        QFETCH(qreal, ratio);
        using namespace RoutingPictures;
        const struct
        {
            const QPixmap &picture;
            QSize logical;
        } pictures[] = {
            {portIcon(7, true, ratio), {32, 60}},
            {crosspoint(true, ratio), {CellWidth, CellHeight}},
            {headerBackground(ratio), {CellWidth, CellHeight}},
            {lamp(false, ratio), {LampSize, LampSize}},
        };
        for (const auto &[picture, logical] : pictures) {
            QCOMPARE(picture.devicePixelRatio(), ratio);
            QCOMPARE(picture.deviceIndependentSize().toSize(), logical);
            QCOMPARE(picture.size(), (QSizeF(logical) * ratio).toSize());
        }
        // Each ratio has its own pictures; asking again hands back the same one.
        QCOMPARE(&lamp(true, ratio), &lamp(true, ratio));
    }

    void captionKeepsItsLayoutAtEveryRatio()
    {
        CaptionWidget caption;
        caption.resize(600, CaptionWidget::BandHeight);
        caption.setTitle("Qelvo");
        const int atOne = titleLeft(caption, 1.0);
        QVERIFY(atOne > 30);
        // The picture is measured in logical pixels, so the title does not move right at 200 %.
        QVERIFY(qAbs(titleLeft(caption, 2.0) - atOne) <= 1);
        QVERIFY(qAbs(titleLeft(caption, 1.5) - atOne) <= 1);
    }
};

QTEST_MAIN(TstHiDpiPictures)
#include "tst_hidpi_pictures.moc"
