// SoX's command line for any input name and rates: the names never change
// what the command does. The input is one argument of its own at its place,
// the output lies in the input's folder and is the last argument, and the
// other arguments are always the same.
#include "fuzzinput.h"
#include "sox.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const quint32 rateIn = in.number<quint32>();
    const quint32 rateOut = in.number<quint32>();
    QString name = in.restText();
    name.remove(QChar(0));
    const QString input = QStringLiteral("/rec/") + name;

    const SoxCommand command = soxCommand(input, rateIn, rateOut);
    const QStringList &a = command.arguments;
    FUZZ_CHECK(a.size() == 24, a.join(QLatin1Char('|')));
    FUZZ_CHECK(a.at(12) == QFileInfo(input).absoluteFilePath(), a.at(12));
    FUZZ_CHECK(a.at(23) == command.output, a.at(23));
    FUZZ_CHECK(a.at(9) == QString::number(rateIn) && a.at(20) == QString::number(rateOut), a.join(QLatin1Char('|')));
    const QStringList fixed{"--ignore-length", "-S", "-t", "raw", "-b", "16", "-c", "2", "-r"};
    const QStringList encoding{"-e", "signed-integer"};
    FUZZ_CHECK(a.mid(0, 9) == fixed && a.mid(10, 2) == encoding && a.mid(13, 7) == fixed.mid(2)
                   && a.mid(21, 2) == encoding,
               a.join(QLatin1Char('|')));
    FUZZ_CHECK(QDir::cleanPath(QFileInfo(command.output).absolutePath())
                   == QDir::cleanPath(QFileInfo(input).absolutePath()),
               command.output);
    FUZZ_CHECK(QFileInfo(command.output).fileName().startsWith(QFileInfo(input).completeBaseName() + QLatin1Char('_')
                                                               + rateLabel(rateOut)),
               command.output);
    return 0;
}
