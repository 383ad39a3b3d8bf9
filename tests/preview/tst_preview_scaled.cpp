// The preview on a screen scaled by two (QT_SCALE_FACTOR=2, as a high
// density screen gives): the page and the thumbnails are painted pixel for
// pixel of the screen, not at the window's scale and stretched.
#include "ModalDriver.h"
#include "PageThumbnails.h"
#include "PageView.h"
#include "Report.h"
#include "SampleReport.h"
#include "TestEnv.h"
#include "U_Preview7.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPixmap>
#include <QToolButton>
#include <QtTest>

using namespace reportengine;

class TestPreviewScaled : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshConfigHome(); }
    void pagesPaintedForTheScreen_data();
    void pagesPaintedForTheScreen();
};

void TestPreviewScaled::pagesPaintedForTheScreen_data()
{
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<bool>("continuous");
    QTest::newRow("page width") << "Largura da Página" << false;
    QTest::newRow("75%") << "75%" << false;
    QTest::newRow("150%, continuous pages") << "150%" << true;
}

void TestPreviewScaled::pagesPaintedForTheScreen()
{
    QFETCH(QString, zoom);
    QFETCH(bool, continuous);
    SampleData data;
    data.lotsPerRoom = {{60, 60}, {5}};
    SampleReport sample(data);
    TCF_Preview7 window;
    ModalDriver::when([&](QWidget *modal) { return modal == &window && window.Executed; },
                      [&](QWidget *) {
                          QCOMPARE(window.devicePixelRatioF(), 2.0);
                          window.AdrockComboBox1->setCurrentText(zoom);
                          if (continuous)
                              QTest::mouseClick(window.continuousButton, Qt::LeftButton);
                          PageView *view = window.ppViewer1;
                          const QImage shown = view->currentPageImage();
                          QCOMPARE(shown.devicePixelRatio(), 2.0);
                          // Twice as many pixels as the page takes on the screen...
                          const QSizeF mm = view->pageModel().pages.front().sizeMm;
                          QVERIFY(qAbs(shown.width() - 2 * mm.width() * view->pixelsPerMm()) <= 2);
                          // ...painted at that resolution, not stretched.
                          const QImage painted = Report::pageImage(view->pageModel(), 0,
                                                                   2 * view->pixelsPerMm() * 25.4);
                          QCOMPARE(shown.size(), painted.size());
                          QVERIFY(shown.convertToFormat(QImage::Format_RGB32) == painted);
                          // The thumbnails too.
                          QTest::mouseClick(window.thumbnailsButton, Qt::LeftButton);
                          const QModelIndex first = window.thumbnails->model()->index(0, 0);
                          const auto picture = first.data(Qt::DecorationRole).value<QPixmap>();
                          QCOMPARE(picture.devicePixelRatio(), 2.0);
                          QCOMPARE(picture.width(), 2 * PageThumbnails::pictureWidth);
                          window.close();
                      });
    window.Execute(&sample.report);
    ModalDriver::cancelAll();
}

int main(int argc, char **argv)
{
    // Set before the application starts, as a user's session sets it.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestPreviewScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preview_scaled.moc"
