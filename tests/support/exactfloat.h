// QCOMPARE treats floating-point values fuzzily (and anything within 1e-5 of 0
// as 0). Kernels whose results are defined to the last bit are checked with
// QCOMPARE_EXACT instead: equal as values (so 0.0 equals -0.0), with both
// values printed in full on failure.
#pragma once

#include <QString>
#include <QtTest>

#define QCOMPARE_EXACT(actual, expected)                                                           \
    do {                                                                                           \
        const double a_ = double(actual);                                                          \
        const double e_ = double(expected);                                                        \
        QVERIFY2(a_ == e_, qPrintable(QStringLiteral("%1 is %2, expected %3")                      \
                                          .arg(QStringLiteral(#actual))                            \
                                          .arg(a_, 0, 'g', 17)                                     \
                                          .arg(e_, 0, 'g', 17)));                                  \
    } while (false)
