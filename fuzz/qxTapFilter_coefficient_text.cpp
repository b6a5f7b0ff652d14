// qxTapFilter's coefficient text under any typing: the list is refused
// (empty) or holds 2 to 65535 values, never more than the pieces between
// commas; every value is finite as a float;
// white space around the pieces and unreadable pieces change nothing; and
// the values, written out again, read back as the same values.
#include "coefficients.h"
#include "fuzzinput.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzInput(data, size).restText();
    const std::vector<double> values = parseCoefficients(text);
    FUZZ_CHECK(values.empty() || (values.size() >= std::size_t(kMinCoefficients)
                                  && values.size() <= std::size_t(kMaxCoefficients)),
               text);
    FUZZ_CHECK(values.size() <= std::size_t(text.count(QLatin1Char(','))) + 1, text);

    for (double v : values)
        FUZZ_CHECK(std::isfinite(float(v)), text);

    QString spaced = text;
    spaced.replace(QLatin1Char(','), QLatin1String(" \r\n,\t "));
    FUZZ_CHECK(sameNumbers(parseCoefficients(QLatin1String("\n ") + spaced + QLatin1String(" \n")), values), text);
    FUZZ_CHECK(sameNumbers(parseCoefficients(QLatin1String("x,") + text + QLatin1String(",,1 2,0x1,junk")), values),
               text);

    if (!values.empty()) {
        QStringList written;
        for (double v : values)
            written << QString::number(v, 'g', 17);
        FUZZ_CHECK(sameNumbers(parseCoefficients(written.join(QLatin1Char(','))), values), written.join(QLatin1Char(',')));
    }
    return 0;
}
