// The status-bar progress: 64-bit counts on the bar's 32-bit range, so that
// the bar runs from start to end for inputs of 2 GiB and more.
#include "statusprogress.h"
#include "toolharness.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QtTest>

#include <limits>

class TestStatusProgress : public QObject
{
    Q_OBJECT

private slots:
    void range_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("maximum");
        const qint64 intMax = std::numeric_limits<int>::max();
        QTest::newRow("empty") << qint64(0) << 0;
        QTest::newRow("1025 bytes, counted as they are") << qint64(1025) << 1025;
        QTest::newRow("2 GiB - 1, the largest in bytes") << intMax << int(intMax);
        QTest::newRow("2 GiB, in 2-byte units") << intMax + 1 << int((intMax + 1) / 2);
        QTest::newRow("5 GiB, in 4-byte units") << (qint64(5) << 30) << int((qint64(5) << 30) / 4);
        QTest::newRow("16 GiB, in 16-byte units") << (qint64(16) << 30) << (1 << 30);
        QTest::newRow("largest 64-bit size") << std::numeric_limits<qint64>::max() << int(intMax);
    }

    // The bar spans the whole total and moves with the count, never past the end.
    void range()
    {
        QFETCH(qint64, total);
        QFETCH(int, maximum);
        const ProgressUnit unit = ProgressUnit::forTotal(total);
        QCOMPARE(unit.scaled(total), maximum);
        QCOMPARE(unit.scaled(0), 0);
        const int half = unit.scaled(total / 2);
        QVERIFY(qAbs(qint64(half) * 2 - maximum) <= 1);
        if (total > 0)
            QVERIFY(unit.scaled(total - 1) <= maximum);
    }

    // The bar of a job: in the status bar while it lives, 32-bit range and
    // value for a 5 GiB count, then removed and deleted.
    void barOfAJob()
    {
        QMainWindow window;
        const qint64 total = qint64(5) << 30;
        QPointer<QProgressBar> bar;
        {
            StatusProgress progress(window, total);
            bar = window.statusBar()->findChild<QProgressBar *>(QStringLiteral("progressBar"));
            QVERIFY(bar);
            QVERIFY(!bar->isHidden());
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), int(total / 4));
            progress.setValue(total - 1024);
            QCOMPARE(bar->value(), int((total - 1024) / 4));
            progress.setValue(total);
            QCOMPARE(bar->value(), bar->maximum());
        }
        QVERIFY(bar && bar->isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!bar);
    }
};

QX_TEST_MAIN(TestStatusProgress)
#include "tst_statusprogress.moc"
