/*
 * Both importers reduce a file's lines to comma-joined text, the form parseCoefficients turns into
 * numbers, so count and range are checked in one place.
 */
#include "coefficients.h"

#include <cmath>

std::vector<double> parseCoefficients(const QString &text)
{
    std::vector<double> values;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        // A piece must be a number as a whole: "1, x, 2 3, 4" gives 1 and 4.
        const double value = piece.simplified().toDouble(&ok);
        if (ok) {
            // A tap the filter cannot hold as a finite float ("inf", "nan",
            // 1e39) has no meaningful output: the whole text is refused.
            if (values.size() == std::size_t(kMaxCoefficients) || !std::isfinite(float(value)))
                return {};
            values.push_back(value);
        }
    }
    if (values.size() < std::size_t(kMinCoefficients))
        return {};
    return values;
}

std::optional<QString> gnuRadioTapsText(const QStringList &lines)
{
    std::optional<QString> text;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("taps")))
            continue;
        QStringList fields = line.split(QLatin1Char(','));
        fields.removeFirst();
        // A later "taps" line replaces an earlier one. A line without commas gives an empty text,
        // which still differs from nothing found.
        text = fields.join(QLatin1Char(','));
    }
    return text;
}

QString matlabFcfText(const QStringList &lines)
{
    QStringList coefficients;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('%')))
            continue;
        const QString simplified = line.simplified();
        bool ok = false;
        // Only the success flag matters here; the number stays text.
        simplified.toDouble(&ok);
        if (ok)
            coefficients << simplified;
    }
    return coefficients.join(QLatin1Char(','));
}
