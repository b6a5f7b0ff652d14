/*
 * Opens INI settings in the per-user local data folder, setting the path before each QSettings is
 * made because existing objects do not follow it.
 */
#include "suite.h"

#include <QSettings>
#include <QStandardPaths>

QString settingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void placeSettings()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder());
}

std::unique_ptr<QSettings> openSettings(const QString &settingsName)
{
    placeSettings();
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, settingsName, QString());
}
