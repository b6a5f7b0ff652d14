// The number fields' rules under the C locale and German: what the validator
// lets stand is a text that reads as the number it shows, and the reading
// refuses a text that would read as another number (digit-group separators,
// or digits among other characters) while a text without digits reads as 0.
#include "numberchecks.h"
#include "numberfields.h"
#include "toolharness.h"

#include <QtTest>

#include <optional>

class TestNumberFields : public QObject
{
    Q_OBJECT

private slots:
    void readings_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("real");   // read as a real number (qxLevel's maximum)
        QTest::addColumn<QVariant>("value"); // none: refused
        const QVariant refused;
        for (const bool german : {false, true}) {
            const QString in = german ? " (German)" : " (C)";
            QTest::newRow(qPrintable("plain" + in)) << german << "20000" << false << QVariant(20000.0);
            QTest::newRow(qPrintable("comma groups" + in)) << german << "20,000" << false << refused;
            QTest::newRow(qPrintable("point groups" + in)) << german << "20.000" << false << refused;
            QTest::newRow(qPrintable("space groups" + in)) << german << "1 000" << false << refused;
            QTest::newRow(qPrintable("negative groups" + in)) << german << "-1,000" << false << refused;
            QTest::newRow(qPrintable("plus sign" + in)) << german << "+12" << false << QVariant(12.0);
            QTest::newRow(qPrintable("minus sign" + in)) << german << "-5" << false << QVariant(-5.0);
            QTest::newRow(qPrintable("white space around" + in)) << german << " 12 " << false << QVariant(12.0);
            QTest::newRow(qPrintable("leading zeros" + in)) << german << "007" << false << QVariant(7.0);
            QTest::newRow(qPrintable("empty" + in)) << german << "" << false << QVariant(0.0);
            QTest::newRow(qPrintable("lone minus" + in)) << german << "-" << false << QVariant(0.0);
            QTest::newRow(qPrintable("letters" + in)) << german << "abc" << false << QVariant(0.0);
            QTest::newRow(qPrintable("digits and letters" + in)) << german << "12abc" << false << refused;
            QTest::newRow(qPrintable("other digits" + in)) << german << QString::fromUtf8("\u0663") << false << refused;
            QTest::newRow(qPrintable("exponent, whole" + in)) << german << "1e3" << false << refused;
            QTest::newRow(qPrintable("exponent, real" + in)) << german << "1e3" << true << QVariant(1000.0);
            QTest::newRow(qPrintable("comma groups, real" + in)) << german << "20,000" << true << refused;
            QTest::newRow(qPrintable("German decimal comma, real" + in)) << german << "25,5" << true << refused;
        }
        // The point is the C locale's decimal point, and German's group separator.
        QTest::newRow("point, real (C)") << false << "20.000" << true << QVariant(20.0);
        QTest::newRow("point, real (German)") << true << "20.000" << true << QVariant();
        QTest::newRow("fraction, real (C)") << false << "25.5" << true << QVariant(25.5);
        QTest::newRow("fraction, real (German)") << true << "25.5" << true << QVariant();
    }

    // The reading, and its agreement with the validator of a field of whole
    // numbers that takes negative ones (qxFreqShift's frequency): a text the
    // validator lets stand reads as shown, and one that would not read as
    // shown cannot be typed.
    void readings()
    {
        QFETCH(bool, german);
        QFETCH(QString, text);
        QFETCH(bool, real);
        QFETCH(QVariant, value);
        const DefaultLocale user(german ? germanLocale() : QLocale::c());
        std::optional<double> read;
        if (real) {
            if (const std::optional<float> v = fieldNumber<float>(text))
                read = double(*v);
        } else if (const std::optional<qint64> v = fieldNumber<qint64>(text)) {
            read = double(*v);
        }
        QCOMPARE(read.has_value(), value.isValid());
        if (read)
            QCOMPARE(*read, value.toDouble());

        QIntValidator *validator = wholeNumberValidator(-999999999, 1410065407, this);
        QString edited = text;
        int position = 0;
        const QValidator::State state = validator->validate(edited, position);
        delete validator;
        if (state != QValidator::Invalid)
            QVERIFY2(readsAsShown(text, real), qPrintable(text));
    }

    // A number beyond the range may stand while it is typed; when the field
    // then loses the focus, the validator's fixup rewrites it, and must not
    // write digit groups into it (German would give "-1.000.000.000").
    void fixupWritesNoGroups_data()
    {
        QTest::addColumn<bool>("german");
        QTest::newRow("C") << false;
        QTest::newRow("German") << true;
    }

    void fixupWritesNoGroups()
    {
        QFETCH(bool, german);
        const DefaultLocale user(german ? germanLocale() : QLocale::c());
        QIntValidator *validator = wholeNumberValidator(-999999999, 1410065407, this);
        QString text = QStringLiteral("-1000000000");
        validator->fixup(text);
        delete validator;
        QCOMPARE(text, QStringLiteral("-1000000000"));
        QVERIFY(readsAsShown(text));
    }
};

QX_TEST_MAIN(TestNumberFields)
#include "tst_numberfields.moc"
