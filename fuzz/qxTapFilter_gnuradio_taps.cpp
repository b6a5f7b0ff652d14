// qxTapFilter's GNU Radio reader on any file, taken into lines as the window
// reads it: a coefficient text exactly when some line begins with "taps",
// and then the last such line after its first field, every later field and
// comma kept; the text holds no line end, and Start reads no more numbers
// from it than it has pieces.
#include "coefficients.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = textLines(FuzzInput(data, size).rest());
    const std::optional<QString> text = gnuRadioTapsText(lines);

    QString tapsLine;
    bool found = false;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("taps"))) {
            tapsLine = line;
            found = true;
        }
    FUZZ_CHECK(text.has_value() == found, lines.join(QLatin1Char('|')));
    if (!text)
        return 0;

    FUZZ_CHECK(!text->contains(QLatin1Char('\n')), *text);
    const int comma = tapsLine.indexOf(QLatin1Char(','));
    FUZZ_CHECK(comma < 0 ? text->isEmpty() : tapsLine.mid(comma + 1) == *text, tapsLine + QLatin1String(" -> ") + *text);
    FUZZ_CHECK(parseCoefficients(*text).size() <= std::size_t(text->count(QLatin1Char(','))) + 1, *text);
    return 0;
}
