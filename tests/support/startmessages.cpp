/*
 * Takes over Qt's message handler while a MessageLog lives; list and former handler are shared by
 * the file, so logs must not overlap.
 */
#include "startmessages.h"

#include <QMutex>

namespace {

QMutex logMutex;
QStringList logged;
QtMessageHandler previous = nullptr;

void record(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Indexed by QtMsgType, whose values put info (4) after fatal (3).
    static const char *const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    const QMutexLocker lock(&logMutex);
    logged << QStringLiteral("%1: %2").arg(QLatin1String(kinds[type]), text);
}

} // namespace

MessageLog::MessageLog()
{
    const QMutexLocker lock(&logMutex);
    logged.clear();
    previous = qInstallMessageHandler(record);
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(previous);
}

QStringList MessageLog::messages() const
{
    const QMutexLocker lock(&logMutex);
    return logged;
}
