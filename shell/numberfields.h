// Number fields. What a field lets the user type and what a job reads from it
// agree, whatever the user's locale: decimal digits by the C locale's rules,
// with a sign where the field's range has negative values, and no digit-group
// separators. (A validator of the user's locale lets "20,000", or "20.000" in
// German, stand, and QString's conversions read those as 0 or 20.)
#pragma once

#include <QIntValidator>
#include <QString>

#include <optional>
#include <type_traits>

// A validator of whole numbers from bottom to top by those rules.
QIntValidator *wholeNumberValidator(int bottom, int top, QObject *parent);

// Whether QString's conversions read a field's text as the number it shows.
// A text without a digit (empty, letters) shows none: it reads as they give
// it (0). A text with a digit must be a plain number: white space around an
// optional sign and decimal digits; for a real number also a decimal point
// and an exponent, unless the user's locale writes its digit groups with that
// point. Any other text with a digit ("20,000", "1 000", "12abc", or
// "20.000" as a real number in German) does not read as shown.
bool readsAsShown(const QString &text, bool realNumber = false);

// The number a field's text shows, by QString's conversion to T (decimal; a
// text that does not convert, or a value beyond T, gives 0); nothing when the
// text does not read as shown.
template <typename T>
std::optional<T> fieldNumber(const QString &text)
{
    if (!readsAsShown(text, std::is_floating_point_v<T>))
        return std::nullopt;
    if constexpr (std::is_same_v<T, float>)
        return text.toFloat();
    else if constexpr (std::is_same_v<T, qint64>)
        return text.toLongLong(nullptr, 10);
    else if constexpr (std::is_same_v<T, int>)
        return text.toInt(nullptr, 10);
    else if constexpr (std::is_same_v<T, uint>)
        return text.toUInt(nullptr, 10);
    else {
        static_assert(std::is_same_v<T, ushort>, "a field number is float, qint64, int, uint or ushort");
        return text.toUShort(nullptr, 10);
    }
}

// The number fields of one Start: each is read as fieldNumber reads it, a
// text that does not read as shown as 0, and readAsShown() then tells whether
// all of them did.
class FieldNumbers
{
public:
    template <typename T>
    T read(const QString &text)
    {
        const std::optional<T> value = fieldNumber<T>(text);
        readAsShown_ = readAsShown_ && value.has_value();
        return value.value_or(T(0));
    }

    bool readAsShown() const { return readAsShown_; }

private:
    bool readAsShown_ = true;
};
