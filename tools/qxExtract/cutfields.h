// qxExtract's three linked range fields (start, end, size) as values, apart
// from the widgets so that the chain of changes can be checked on its own.
//
// Each field's value is its text parsed as decimal (text that does not parse
// reads as 0, as does a text that Start refuses, numberfields.h). A changed
// start or end gives the size field the text of end - start, a changed size
// gives the end field the text of start + size; both wrap around in two's
// complement, since the fields refuse no value.
// The widgets pass each new text on only when it differs from the old one,
// so a chain of changes ends after at most three steps.
#pragma once

#include <QString>

class CutFields
{
public:
    // Each stores the field's new value and gives the new text of the field it sets.
    QString startChanged(const QString &text);
    QString endChanged(const QString &text);
    QString sizeChanged(const QString &text);

    // Values set without their texts, before the texts follow one by one.
    void setValues(qint64 start, qint64 end, qint64 size)
    {
        start_ = start;
        end_ = end;
        size_ = size;
    }

    qint64 start() const { return start_; }
    qint64 end() const { return end_; }
    qint64 size() const { return size_; }

private:
    qint64 start_ = 0;
    qint64 end_ = 0;
    qint64 size_ = 0;
};
