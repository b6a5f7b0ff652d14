// Taking a fuzzer's bytes apart into the values a target feeds its function
// under test, and stopping at a broken property.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Reads numbers and texts off the front of the fuzzer's bytes; past the end
// everything is 0 or empty.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T number()
    {
        T value{};
        const size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        std::memcpy(&value, data_, n);
        take(n);
        return value;
    }

    // Up to `max` bytes (one byte before them says how many).
    QByteArray bytes(size_t max)
    {
        size_t n = number<uint8_t>();
        n = n > max ? max : n;
        n = n > size_ ? size_ : n;
        const QByteArray out(reinterpret_cast<const char *>(data_), int(n));
        take(n);
        return out;
    }
    QString text(size_t max) { return QString::fromUtf8(bytes(max)); }

    QByteArray rest() const { return QByteArray(reinterpret_cast<const char *>(data_), int(size_)); }
    QString restText() const { return QString::fromUtf8(rest()); }
    bool empty() const { return size_ == 0; }

private:
    void take(size_t n)
    {
        data_ += n;
        size_ -= n;
    }

    const uint8_t *data_;
    size_t size_;
};

// The lines of a text file as the programs' readers take them: UTF-8,
// opened as text, QTextStream::readLine until the end.
inline QStringList textLines(const QByteArray &bytes)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QStringList lines;
    while (!stream.atEnd())
        lines << stream.readLine();
    return lines;
}

// The same numbers: equal (0 and -0 alike, as a filter tap they are), or both NaN.
inline bool sameNumbers(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) ? !std::isnan(b[i]) : a[i] != b[i])
            return false;
    }
    return true;
}

// A broken property is a crash, so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s)\n", #condition, qPrintable(what));      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
