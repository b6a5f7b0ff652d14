/*
 * Pairs a validator that limits what can be typed with a text test that runs before conversion,
 * both keeping to ungrouped decimal digits.
 */
#include "numberfields.h"

#include <QIntValidator>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

QIntValidator *wholeNumberValidator(int bottom, int top, QObject *parent)
{
    auto *validator = new QIntValidator(bottom, top, parent);
    QLocale c = QLocale::c();
    c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
    validator->setLocale(c);
    return validator;
}

bool readsAsShown(const QString &text, bool realNumber)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return true;
    // The pattern below would match "20.000", so where the point groups digits, as in German, it
    // has to be refused here first.
    if (realNumber && text.contains(QLocale().groupSeparator()))
        return false;
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression real(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return (realNumber ? real : whole).match(text.trimmed()).hasMatch();
}
