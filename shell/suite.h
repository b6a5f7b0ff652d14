// What the programs of the suite share beyond their window: where their
// settings live, and the sizes of their blocks.
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QSettings;

// The organisation the settings are filed under: each program keeps its INI
// file in "<per-user data folder>/Orvane/<executable>/<settings name>.ini".
constexpr char kOrganisationName[] = "Orvane";

// The folder of the running program's settings file.
QString settingsFolder();
// Files the INI settings of the user scope in settingsFolder() (openSettings
// does it itself).
void placeSettings();
// The settings file of the running program by its settings name.
std::unique_ptr<QSettings> openSettings(const QString &settingsName);

// Bytes per block of the IQ programs unless "Params/BlockSize" says otherwise.
constexpr int kDefaultBlockSize = 1048576;
// Bytes per block of the FIR programs and of the byte tools' copies.
constexpr qint64 kLargeBlockSize = 10485760;
// Bytes a block job reads at least at a time, where its blocks are smaller
// (several blocks, each its own status).
constexpr qint64 kLeastReadSize = 4194304;
