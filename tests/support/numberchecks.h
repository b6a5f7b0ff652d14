// Number fields under the user's locale: the C locale writes digit groups
// with ",", German writes them with "." (and its decimal point as ",").
#pragma once

#include <QIntValidator>
#include <QLineEdit>
#include <QLocale>
#include <QtTest>

// Makes `locale` the default locale, the user's, while it lives.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale &locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(previous_); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    QLocale previous_;
};

inline QLocale germanLocale()
{
    return QLocale(QLocale::German, QLocale::Germany);
}

// Every number field of a Window (each line edit with an integer validator),
// the window built under the C locale and under German: digit-group
// separators typed key by key are refused, so "2,000", "2.000", "2 000" and
// "2'000" leave "2000" standing, and "-2,000" leaves "-2000" in a field that
// takes negative numbers.
template <class Window>
void checkSeparatorsCannotBeTyped()
{
    for (const QLocale &locale : {QLocale::c(), germanLocale()}) {
        const DefaultLocale user(locale);
        Window w(nullptr, {});
        int fields = 0;
        for (QLineEdit *field : w.template findChildren<QLineEdit *>()) {
            const auto *validator = qobject_cast<const QIntValidator *>(field->validator());
            if (!validator)
                continue;
            ++fields;
            QStringList typed{"2,000", "2.000", "2 000", "2'000"};
            if (validator->bottom() < 0)
                typed << "-2,000" << "-2.000";
            for (const QString &text : typed) {
                field->clear();
                QTest::keyClicks(field, text);
                const QString expected = text.startsWith('-') ? "-2000" : "2000";
                QVERIFY2(field->text() == expected, qPrintable(QStringLiteral("%1, %2: typed %3, stands %4")
                                                                   .arg(locale.name(), field->objectName(), text,
                                                                        field->text())));
            }
        }
        QVERIFY(fields > 0);
    }
}
