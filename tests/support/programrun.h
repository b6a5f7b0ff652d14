// Helpers for program tests: a program's settings file as its window reads and
// writes it, and one job run in a fresh window.
#pragma once

#include "toolharness.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

// The INI file of a program (user scope, its settings name), at the place the
// window uses: set keys before a window is built, read them after it closed.
class ProgramSettings
{
public:
    explicit ProgramSettings(const QString &settingsName) : name_(settingsName) {}
    void set(const QString &key, const QVariant &value) const { open().setValue(key, value); }
    QString text(const QString &key) const { return open().value(key).toString(); }
    bool contains(const QString &key) const { return open().contains(key); }
    void clear() const { open().clear(); }

private:
    struct Open : QSettings {
        explicit Open(const QString &name) : QSettings(QSettings::IniFormat, QSettings::UserScope, name, QString()) {}
    };
    Open open() const { return Open(name_); }

    QString name_;
};

// What one job left: the output file's bytes, the statuses and the error texts.
struct JobRun {
    QByteArray output;
    QStringList statuses;
    QStringList errors;
};

// Builds a window without a command line, sets the text fields (object name,
// text) in order, presses Start and reads `outputPath` after the job.
template <class Window>
JobRun runJob(std::initializer_list<std::pair<const char *, QString>> fields, const QString &outputPath)
{
    Window w(nullptr, {});
    ToolHarness h(&w);
    for (const auto &field : fields)
        h.setText(field.first, field.second);
    h.pressStart();
    return {Scratch::read(outputPath), h.statuses, h.errorTexts()};
}

// A text field remembered under a settings key, with a value to remember.
struct RememberedField {
    const char *field;
    QString key;
    QString value;
};

// The round trip of remembered fields: a window accepts `input`, the fields
// get their values and the window closes; then every key must hold its value
// and "Path/RecentFile" the input, and a new window must show the input and
// every value again. Gives the first mismatch, empty when there is none.
template <class Window>
QString roundTripMismatch(const ProgramSettings &settings, const QString &input,
                          std::initializer_list<RememberedField> fields)
{
    {
        Window w(nullptr, {});
        ToolHarness h(&w);
        w.setFileName(input);
        for (const RememberedField &f : fields)
            h.setText(f.field, f.value);
        w.close();
    }
    const auto mismatch = [](const QString &what, const QString &actual, const QString &expected) {
        return actual == expected ? QString()
                                  : QStringLiteral("%1 is \"%2\", expected \"%3\"").arg(what, actual, expected);
    };
    QStringList found;
    found << mismatch(QStringLiteral("Path/RecentFile"), settings.text(QStringLiteral("Path/RecentFile")), input);
    for (const RememberedField &f : fields)
        found << mismatch(f.key, settings.text(f.key), f.value);
    Window w(nullptr, {});
    ToolHarness h(&w);
    found << mismatch(QStringLiteral("the file field"), h.text("lineEditFileName"), input);
    for (const RememberedField &f : fields)
        found << mismatch(QString::fromLatin1(f.field), h.text(f.field), f.value);
    found.removeAll(QString());
    return found.value(0);
}
