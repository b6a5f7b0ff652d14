// Drops onto the fields of a window, through qxMirror: a drag of files is the
// window's drop wherever it lands (title, file field and Seek follow as for a
// drop beside the fields), while plain text dropped into a field goes into it.
#include "drops.h"
#include "mainwindow.h"
#include "toolharness.h"

#include <QMimeData>
#include <QtTest>

// Each row picks a field by its object name, drops on that widget and reads the window back. The
// title tells the two outcomes apart: it changes when the window took the drop as a file, and
// stays when the field took it as text.
class TestFieldDrops : public QObject
{
    Q_OBJECT

private slots:
    void fileDroppedOnField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("seek");
        // The test puts 5 into Seek before the drop, so an expected 5 means no preset was applied,
        // while 44 and 8 are the presets for the suffixes wav and sgn.
        QTest::newRow("file field") << "lineEditFileName" << "rec.iq" << "5";
        QTest::newRow("file field, a wav: Seek preset") << "lineEditFileName" << "rec.wav" << "44";
        QTest::newRow("Seek field, an sgn: Seek preset") << "lineEditSeek" << "rec.sgn" << "8";
        QTest::newRow("Seek field") << "lineEditSeek" << "rec.iq" << "5";
    }

    void fileDroppedOnField()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, seek);
        Scratch dir;
        const QString path = dir.write(name, randomBytes(100));
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        w.lineEditFileName->setText("old text");
        w.lineEditSeek->setText("5");
        dragAndDrop(w.findChild<QWidget *>(field), fileDrag({path}).get());
        QCOMPARE(w.lineEditFileName->text(), path);
        QCOMPARE(w.windowTitle(), name + " - qxMirror");
        QCOMPARE(w.lineEditSeek->text(), seek);
        QVERIFY(h.boxes.isEmpty());
    }

    void textDroppedIntoField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("file field") << "lineEditFileName" << "/typed/elsewhere.iq";
        QTest::newRow("Seek field") << "lineEditSeek" << "123";
    }

    void textDroppedIntoField()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        Scratch dir;
        const QString path = dir.write("rec.iq", randomBytes(100));
        MainWindow w(nullptr, {});
        // Gives the window an accepted file first, so its title is known and a text drop wrongly
        // taken as a file name could show there.
        w.setFileName(path);
        auto *edit = w.findChild<QLineEdit *>(field);
        edit->clear();
        QMimeData data;
        data.setText(text);
        dragAndDrop(edit, &data);
        // The field was cleared before the drop, so the dropped text is its whole content.
        QCOMPARE(edit->text(), text);
        QCOMPARE(w.windowTitle(), QStringLiteral("rec.iq - qxMirror"));
    }
};

QX_TEST_MAIN(TestFieldDrops)
#include "tst_fielddrops.moc"
