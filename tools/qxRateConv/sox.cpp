/*
 * Builds the arguments of one SoX run and makes sense of its standard error. That text is read
 * along two paths: soxProgressMessage looks at one chunk alone and keeps nothing, while
 * SoxMessages joins chunks into lines and remembers the latest message and failure until clear.
 * Both rely on isProgressPiece to tell progress from messages.
 */
#include "sox.h"

#include "outputname.h"

#include <QFileInfo>

namespace {

bool isProgressPiece(const QString &piece)
{
    return piece.indexOf(QLatin1String("Out:")) > 0 && piece.contains(QLatin1String("Clip:"));
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// The message a line carries, or empty for blank lines and progress updates.
QString messageOf(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    return isProgressPiece(text) ? QString() : text;
}

// The failure a line reports: its text after any progress update, when
// that holds SoX's " FAIL " mark; otherwise empty.
QString failureOf(const QByteArray &line)
{
    // Left untrimmed here: isProgressPiece needs text before "Out:", and trimming could remove it.
    QString text = QString::fromUtf8(line);
    if (isProgressPiece(text)) {
        // The progress update ends with its clip count.
        int end = text.indexOf(QLatin1String("Clip:"), text.indexOf(QLatin1String("Out:")));
        if (end < 0)
            end = text.indexOf(QLatin1String("Clip:"));
        end += int(qstrlen("Clip:"));
        // Skips the count, so "Clip:0 sox FAIL x: y" leaves " sox FAIL x: y".
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        text = text.mid(end);
    }
    text = text.trimmed();
    return text.contains(QLatin1String(" FAIL ")) ? text : QString();
}

} // namespace

QString rateLabel(quint32 rate)
{
    if (rate % 1000 == 0)
        return QStringLiteral("%1k").arg(rate / 1000);
    return QString::number(rate);
}

SoxCommand soxCommand(const QString &input, quint32 rateIn, quint32 rateOut, const QString &writeTo)
{
    const QFileInfo info(input);
    SoxCommand command;
    // Depends only on the input and rateOut, so a caller may ask for the name first and build the
    // command again with writeTo set.
    command.output = outputname::tagged(input, QLatin1Char('_') + rateLabel(rateOut));
    // SoX applies format options to the file named after them, so each file needs its own full
    // set.
    const auto stream = [](quint32 rate) {
        return QStringList{QStringLiteral("-t"), QStringLiteral("raw"),
                           QStringLiteral("-b"), QStringLiteral("16"),
                           QStringLiteral("-c"), QStringLiteral("2"),
                           QStringLiteral("-r"), QString::number(rate),
                           QStringLiteral("-e"), QStringLiteral("signed-integer")};
    };
    command.arguments << QStringLiteral("--ignore-length") << QStringLiteral("-S")
                      << stream(rateIn) << info.absoluteFilePath()
                      << stream(rateOut) << (writeTo.isEmpty() ? command.output : writeTo);
    return command;
}

QString soxProgressMessage(const QByteArray &chunk)
{
    const QString text = QString::fromUtf8(chunk.constData(), qstrnlen(chunk.constData(), uint(chunk.size())));
    QString message;
    for (const QString &piece : text.split(QLatin1Char('\r'))) {
        if (isProgressPiece(piece))
            message = piece.mid(piece.indexOf(QLatin1String("Out:")));
    }
    return message;
}

void SoxMessages::add(const QByteArray &chunk)
{
    partial_ += chunk;
    int start = 0;
    for (int i = 0; i < partial_.size(); ++i) {
        if (!isLineBreak(partial_[i]))
            continue;
        // Decoded only as a whole line, so a UTF-8 character split between chunks stays intact.
        // The "\n" of a "\r\n" yields an empty line, which changes neither result.
        const QByteArray line = partial_.mid(start, i - start);
        const QString message = messageOf(line);
        if (!message.isEmpty())
            last_ = message;
        const QString failure = failureOf(line);
        if (!failure.isEmpty())
            failure_ = failure;
        start = i + 1;
    }
    partial_.remove(0, start);
}

QString SoxMessages::lastLine() const
{
    // SoX may end without a final line break, so the unfinished line counts too and wins over the
    // stored one, which stays unchanged.
    const QString message = messageOf(partial_);
    return message.isEmpty() ? last_ : message;
}

QString SoxMessages::failure() const
{
    const QString failure = failureOf(partial_);
    return failure.isEmpty() ? failure_ : failure;
}

void SoxMessages::clear()
{
    partial_.clear();
    last_.clear();
    failure_.clear();
}
