// The coefficient text and the two imported layouts, as pure text functions:
// what each piece or line gives, what is skipped, and the count limits.
#include "coefficients.h"

#include <QtTest>

#include <limits>
#include <optional>
#include <vector>

using Values = std::vector<double>;
// QTest columns and QFETCH pass values through Qt's meta-type system, so a column type Qt does not
// know has to be declared, at global scope, before the tests use it.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// n coefficients "0,0,...,1" (the last one 1).
QString manyCoefficients(int n)
{
    QStringList pieces;
    // Adds n - 1 zeros, so that the 1 appended after the loop is number n: n = 3 gives "0,0,1".
    for (int i = 0; i + 1 < n; ++i)
        pieces << QStringLiteral("0");
    pieces << QStringLiteral("1");
    return pieces.join(QLatin1Char(','));
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a _data partner runs once for each row the
// partner adds, and QFETCH picks up that row's values by column name.
class TestCoefficients : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Values>("expected"); // empty: refused
        QTest::newRow("spaces around numbers") << "0.25, 0.5 ,0.25" << Values{0.25, 0.5, 0.25};
        QTest::newRow("unreadable piece skipped") << "1,x,2" << Values{1, 2};
        QTest::newRow("exponents") << "1e-3,2E-3" << Values{1e-3, 2e-3};
        QTest::newRow("signs") << " -1.5 , +2 " << Values{-1.5, 2};
        QTest::newRow("comma then line break") << "0.1,\n0.2,\r\n0.3" << Values{0.1, 0.2, 0.3};
        QTest::newRow("tabs and inner line break around a number") << "\t1\t,\n\n2\n" << Values{1, 2};
        QTest::newRow("empty pieces skipped") << "1,,2," << Values{1, 2};
        QTest::newRow("zeros") << "0,0" << Values{0, 0};
        QTest::newRow("identity") << "1,0" << Values{1, 0};
        QTest::newRow("as the GNU Radio import leaves it") << "0.1, 0.2" << Values{0.1, 0.2};
        // A filter needs at least two readable numbers; with fewer, the result is empty.
        QTest::newRow("a single number") << "1" << Values{};
        QTest::newRow("empty") << "" << Values{};
        QTest::newRow("white space only") << " \n\t" << Values{};
        QTest::newRow("semicolons") << "0.5;0.5" << Values{};
        // White space is ignored only at the ends of a piece. Without a comma the whole text is
        // one piece, and line breaks between its digits make it unreadable.
        QTest::newRow("one number per line, no commas") << "1\n2\n3" << Values{};
        // "1 2" is skipped as one unreadable piece, which leaves only the 3, too few for a filter.
        QTest::newRow("two numbers in one piece") << "1 2,3" << Values{};
        // The comma always separates, so a decimal comma gives two coefficients, 0 and 5, and no
        // refusal.
        QTest::newRow("decimal comma") << "0,5" << Values{0, 5};
        QTest::newRow("bracketed list") << "[0.1, 0.2]" << Values{};
        QTest::newRow("from taps=[0.1, 0.2]") << " 0.2]" << Values{};
        // QString::toDouble, unlike strtod, reads no number out of range and no hexadecimal.
        QTest::newRow("out of range and hexadecimal skipped") << "1e400,0x10,-1e400,1e-400,1,2" << Values{1, 2};
        QTest::newRow("infinities refused") << "inf, -INF, 1" << Values{};
        QTest::newRow("nan refused") << "1, nan" << Values{};
        // The largest float is about 3.403e38: 3.5e38 is finite as a double but infinite as a
        // float, while 3.4e38 in the next row still fits.
        QTest::newRow("beyond the float range refused") << "3.5e38, 1" << Values{};
        QTest::newRow("largest float kept") << "3.4e38, 1" << Values{3.4e38, 1};
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Values, expected);
        QCOMPARE(parseCoefficients(text), expected);
    }

    void countLimits_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("2") << 2 << true;
        QTest::newRow("65535") << 65535 << true;
        QTest::newRow("65536") << 65536 << false;
        // 131071 modulo 65536 is 65535, itself an accepted count, so this row would expose a count
        // cut to 16 bits.
        QTest::newRow("65536 + 65535") << 65536 + 65535 << false;
        QTest::newRow("2 * 65536") << 2 * 65536 << false;
    }

    // More than 65535 numbers are refused, never cut to the count modulo 65536.
    void countLimits()
    {
        QFETCH(int, count);
        QFETCH(bool, accepted);
        const Values values = parseCoefficients(manyCoefficients(count));
        QCOMPARE(int(values.size()), accepted ? count : 0);
        // back() needs a non-empty vector, and a refused text gives an empty one. The final 1
        // shows that the end of the list arrived.
        if (accepted)
            QCOMPARE(values.back(), 1.0);
    }

    void gnuRadio_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<std::optional<QString>>("expected");
        // A row value must have exactly the column's type, hence this typed constant and the
        // explicit std::optional around the texts below.
        const std::optional<QString> none;
        QTest::newRow("taps line") << QStringList{"restype,fir", "taps,0.1,0.2,0.3"}
                                   << std::optional<QString>("0.1,0.2,0.3");
        QTest::newRow("spaces kept") << QStringList{"taps,0.1, 0.2"} << std::optional<QString>("0.1, 0.2");
        // The text begins after the line's first comma, which here stands behind 0.1.
        QTest::newRow("taps=[...]: first number lost")
            << QStringList{"taps=[0.1, 0.2]"} << std::optional<QString>(" 0.2]");
        // An empty text differs from none: on import the former empties the coefficient field, the
        // latter brings back the text of the last Start.
        QTest::newRow("taps alone: empty text") << QStringList{"taps"} << std::optional<QString>("");
        QTest::newRow("the last taps line counts")
            << QStringList{"taps,1,2", "fs,8000", "taps,3,4", ""} << std::optional<QString>("3,4");
        QTest::newRow("empty fields kept") << QStringList{"taps,1,,2,"} << std::optional<QString>("1,,2,");
        QTest::newRow("any line beginning with taps") << QStringList{"tapsx,1,2"} << std::optional<QString>("1,2");
        QTest::newRow("capital T ignored") << QStringList{"Taps,0.1,0.2"} << none;
        QTest::newRow("not at the first character") << QStringList{" taps,0.1,0.2"} << none;
        QTest::newRow("no taps line") << QStringList{"restype,fir", "fs,48000.0", "ntaps,41"} << none;
        QTest::newRow("IIR design: b and a lines") << QStringList{"restype,iir", "b,1,2", "a,1,0.5"} << none;
        QTest::newRow("no lines") << QStringList{} << none;
    }

    void gnuRadio()
    {
        QFETCH(QStringList, lines);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(gnuRadioTapsText(lines), expected);
    }

    void matlab_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("comment, words, numbers")
            << QStringList{"% Filter Length : 2", "Numerator:", "0.1", "  1.5e-03  "} << "0.1,1.5e-03";
        // A line counts only if it reads as one number as a whole, so the first two lines are
        // dropped entirely.
        QTest::newRow("two numbers on a line, trailing comma")
            << QStringList{"0.1 0.2", "0.1,", "0.3"} << "0.3";
        QTest::newRow("kept as written") << QStringList{"+1", "\t1E2", "-0.50"} << "+1,1E2,-0.50";
        // " %0.5" is not a comment, but it is skipped all the same because it does not read as a
        // number.
        QTest::newRow("comment only at the first character")
            << QStringList{"%0.5", " %0.5", "2"} << "2";
        QTest::newRow("blank lines") << QStringList{"", "   ", "4", ""} << "4";
        // Unlike the GNU Radio reader, this one returns a plain string, so a file without
        // coefficients and a file without lines give the same empty text.
        QTest::newRow("no coefficients: empty") << QStringList{"%", "Numerator:"} << "";
        QTest::newRow("no lines") << QStringList{} << "";
    }

    void matlab()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        QCOMPARE(matlabFcfText(lines), expected);
    }
};

// The functions under test handle only text, so a QCoreApplication is enough and the test needs no
// display.
QTEST_GUILESS_MAIN(TestCoefficients)
#include "tst_coefficients.moc"
