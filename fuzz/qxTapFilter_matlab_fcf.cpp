// qxTapFilter's MATLAB .fcf reader on any file, taken into lines as the
// window reads it: a text of pieces joined with ",", one per line that is no
// comment, each with no white space around it and reading as a number; no
// line end. Start then reads exactly those numbers, in order, or refuses the
// text when there are fewer than 2 or more than 65535 of them, or one is not
// finite as a float.
#include "coefficients.h"
#include "fuzzinput.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = textLines(FuzzInput(data, size).rest());
    const QString text = matlabFcfText(lines);
    FUZZ_CHECK(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')), text);

    int candidates = 0;
    for (const QString &line : lines)
        candidates += line.startsWith(QLatin1Char('%')) ? 0 : 1;
    const QStringList pieces = text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
    FUZZ_CHECK(pieces.size() <= candidates, text);

    std::vector<double> expected;
    bool allFinite = true;
    for (const QString &piece : pieces) {
        bool ok = false;
        expected.push_back(piece.toDouble(&ok));
        allFinite = allFinite && std::isfinite(float(expected.back()));
        FUZZ_CHECK(ok && !piece.isEmpty() && piece == piece.simplified(), piece);
    }
    if (expected.size() < std::size_t(kMinCoefficients) || expected.size() > std::size_t(kMaxCoefficients)
        || !allFinite)
        expected.clear();
    FUZZ_CHECK(sameNumbers(parseCoefficients(text), expected), text);
    return 0;
}
