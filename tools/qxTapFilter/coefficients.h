// The coefficient text of qxTapFilter and the two file layouts it imports.
// Pure functions on text (no files, no widgets): the window reads the files
// and shows the results.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A usable coefficient list holds 2 to 65535 numbers.
constexpr int kMinCoefficients = 2;
constexpr int kMaxCoefficients = 65535;

// The coefficients of a coefficient text: the text is cut at every ",", each
// piece simplified (white space, line breaks included, trimmed at both ends
// and reduced to one space inside) and kept, in order, when it reads as a
// decimal double (QString::toDouble); other pieces are skipped. Empty when
// fewer than kMinCoefficients or more than kMaxCoefficients are read, or when
// a value is not finite as a float (inf, nan, beyond the float range).
std::vector<double> parseCoefficients(const QString &text);

// The coefficient text of a GNU Radio filter-design taps file, given its
// lines without line ends: of the last line that begins with "taps"
// (case-sensitive), every field after the first, joined again with "," as
// they stand. Nothing when no line begins with "taps".
std::optional<QString> gnuRadioTapsText(const QStringList &lines);

// The coefficient text of a MATLAB .fcf export, given its lines without line
// ends: lines beginning with "%" are comments; every other line whose
// simplified text reads as a decimal double is a coefficient, taken as that
// simplified text. The coefficients joined with "," in file order (empty
// when there are none).
QString matlabFcfText(const QStringList &lines);
