#include "cutfields.h"

#include "toolwindow.h"

namespace {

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
    start_ = ToolWindow::decimalValue(text);
    return wrappedDifference(end_, start_);
}

QString CutFields::endChanged(const QString &text)
{
    end_ = ToolWindow::decimalValue(text);
    return wrappedDifference(end_, start_);
}

QString CutFields::sizeChanged(const QString &text)
{
    size_ = ToolWindow::decimalValue(text);
    return wrappedSum(start_, size_);
}
