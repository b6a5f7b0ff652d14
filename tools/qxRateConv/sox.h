// SoX as qxRateConv uses it: the command line of one resampling run and the
// reading of what SoX writes on its standard error. Plain functions on text,
// without a window or a process, so that they can be tested on their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The label of a rate in output names: "8k" for 8000, "9600" for 9600.
QString rateLabel(quint32 rate);

struct SoxCommand {
    QString output;         // "<folder>/<base>_<rate label>.<suffix>" beside the input
    QStringList arguments;  // SoX's arguments, one element per argument
};

// The run that resamples `input` (an absolute path) from rateIn to rateOut:
// headerless two-channel signed 16-bit data in and out, progress on stderr.
// SoX writes to `writeTo` when given (the output's temporary file), else to
// the output itself.
SoxCommand soxCommand(const QString &input, quint32 rateIn, quint32 rateOut, const QString &writeTo = QString());

// The progress text to show for one chunk of SoX's standard error: the chunk
// (UTF-8, up to its first zero byte) is split at carriage returns, and the
// last piece whose first "Out:" is not at its start and which holds "Clip:"
// gives its text from that "Out:" on. Empty when the chunk holds no such piece.
QString soxProgressMessage(const QByteArray &chunk);

// Follows SoX's standard error chunk by chunk and keeps the last non-empty
// line that is not a progress update (SoX's last message, e.g. why it
// failed). A line that arrives in two chunks is joined first.
class SoxMessages
{
public:
    void add(const QByteArray &chunk);
    QString lastLine() const;
    // The last failure SoX reported ("<program> FAIL <what>: <why>"), also
    // when it follows a progress update on one line; empty when none. SoX
    // ends with code 0 after some failures, a write that failed among them.
    QString failure() const;
    void clear();

private:
    QByteArray partial_; // bytes after the last line break so far
    QString last_;
    QString failure_;
};
