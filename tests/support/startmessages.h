// The messages a program gives at start: Qt's log (qDebug, qWarning and the
// like, connectSlotsByName's warnings among them) while a window is built,
// shown and closed. A program gives none: its only message is the debug line
// of a drag entering the window.
#pragma once

#include <QStringList>
#include <QtTest>

// Records every message of Qt's log while it lives.
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList messages() const;
};

// Builds, shows and closes a window; fails, naming the messages, when Qt's
// log got any.
template <class Window>
void checkNoMessagesAtStart()
{
    const MessageLog log;
    {
        Window w(nullptr, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.close();
    }
    const QStringList messages = log.messages();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
}
