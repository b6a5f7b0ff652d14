// The output-name rules every program names its outputs by.
#include "outputname.h"
#include "toolharness.h"

#include <QtTest>

// Builds output paths from input paths and compares them as whole strings; the test creates none
// of the files it names. Qt Test calls rules() once for each row of rules_data(), and the row's
// first column picks the function under test. The relative path has a test of its own because its
// expected value depends on the working folder.
class TestOutputName : public QObject
{
    Q_OBJECT

private slots:
    void rules_data()
    {
        // The column names and types must match the QFETCH lines in rules(), and each row streams
        // its values in this order.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text"); // prefix, tag, suffix, ending or the second input
        QTest::addColumn<QString>("expected");
        QTest::newRow("prefix") << "prefixed" << "/d/x.iq" << "inv_" << "/d/inv_x.iq";
        QTest::newRow("prefix, several dots") << "prefixed" << "/d/x.tar.iq" << "shift_-5_" << "/d/shift_-5_x.tar.iq";
        // A %1 in the file name must come through as it stands; building the name with chained
        // QString::arg calls could replace it.
        QTest::newRow("prefix, no placeholder") << "prefixed" << "/d/a%1b.iq" << "re_" << "/d/re_a%1b.iq";
        QTest::newRow("tag before the suffix") << "tagged" << "/d/cap.iq" << "_flt" << "/d/cap_flt.iq";
        QTest::newRow("tag before the last suffix") << "tagged" << "/d/cap.iq.raw" << "_bw100" << "/d/cap.iq_bw100.raw";
        QTest::newRow("tag, no suffix: the dot stays") << "tagged" << "/d/noext" << "_flt" << "/d/noext_flt.";
        // The only dot comes first, so the part before it is empty: nothing, then _8k, then
        // .profile.
        QTest::newRow("tag, dot first") << "tagged" << "/d/.profile" << "_8k" << "/d/_8k.profile";
        // Here tagged would give rec.iq_rev.bin, as it splits at the last dot.
        QTest::newRow("tag at the first dot") << "taggedAtFirstDot" << "/d/rec.iq.bin" << "_rev" << "/d/rec_rev.iq.bin";
        QTest::newRow("tag at the only dot") << "taggedAtFirstDot" << "/d/frame.bit" << "_rev" << "/d/frame_rev.bit";
        QTest::newRow("tag at no dot") << "taggedAtFirstDot" << "/d/dump" << "_rev" << "/d/dump_rev.";
        QTest::newRow("tag at a dot first") << "taggedAtFirstDot" << "/d/.profile" << "_rev" << "/d/_rev.profile";
        QTest::newRow("new suffix") << "withSuffix" << "/d/capture.raw" << "bin" << "/d/capture.bin";
        QTest::newRow("new last suffix") << "withSuffix" << "/d/capture.iq.raw" << "bin" << "/d/capture.iq.bin";
        QTest::newRow("new suffix, none before") << "withSuffix" << "/d/noext" << "bit" << "/d/noext.bit";
        // The result equals the input path, so this rule alone does not keep the two apart.
        QTest::newRow("new suffix, the same") << "withSuffix" << "/d/stream.bin" << "bin" << "/d/stream.bin";
        QTest::newRow("ending") << "appended" << "/d/o.bin" << ".cut" << "/d/o.bin.cut";
        QTest::newRow("folder ending") << "appended" << "/d/r.bin" << "_split" << "/d/r.bin_split";
        // Folder and last suffix come from the first input; both names are cut at their first dot,
        // a.b.iq to a and c.d.raw to c.
        QTest::newRow("sum of two") << "sum" << "/d/a.b.iq" << "/e/c.d.raw" << "/d/sum_a_c.iq";
        // The second input's iq is not borrowed.
        QTest::newRow("sum, no suffix") << "sum" << "/d/a" << "/d/b.iq" << "/d/sum_a_b.";
    }

    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Stays empty if a row's rule matches no branch, which then fails the comparison, as no
        // row expects an empty name.
        QString name;
        if (rule == "prefixed")
            name = outputname::prefixed(input, text);
        else if (rule == "tagged")
            name = outputname::tagged(input, text);
        else if (rule == "taggedAtFirstDot")
            name = outputname::taggedAtFirstDot(input, text);
        else if (rule == "withSuffix")
            name = outputname::withSuffix(input, text);
        else if (rule == "appended")
            name = outputname::appended(input, text);
        else if (rule == "sum")
            name = outputname::sum(input, text);
        QCOMPARE(name, expected);
    }

    // A typed relative path names outputs in its folder as seen from the
    // working folder.
    void relativeInput()
    {
        QCOMPARE(outputname::prefixed("sub/x.iq", "inv_"), QDir::currentPath() + "/sub/inv_x.iq");
    }
};

QX_TEST_MAIN(TestOutputName)
#include "tst_outputname.moc"
