#include "cutfields.h"

#include "numberfields.h"

namespace {

// A field's value: its text as a Start reads it; a text that Start refuses
// (one that does not read as shown) counts as 0, as one that does not convert.
qint64 valueOf(const QString &text)
{
    return fieldNumber<qint64>(text).value_or(0);
}

// Sum and difference that wrap around in two's complement (done unsigned, as
// signed overflow is undefined).
QString wrappedSum(qint64 a, qint64 b)
{
    return QString::number(qint64(quint64(a) + quint64(b)));
}

QString wrappedDifference(qint64 a, qint64 b)
{
    return QString::number(qint64(quint64(a) - quint64(b)));
}

} // namespace

QString CutFields::startChanged(const QString &text)
{
    start_ = valueOf(text);
    return wrappedDifference(end_, start_);
}

QString CutFields::endChanged(const QString &text)
{
    end_ = valueOf(text);
    return wrappedDifference(end_, start_);
}

QString CutFields::sizeChanged(const QString &text)
{
    size_ = valueOf(text);
    return wrappedSum(start_, size_);
}
