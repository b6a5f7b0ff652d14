// Bit text kernels (expand, compact) and the bit-order reversal.
#include "engine/bits.h"

#include <QtTest>

#include <random>
#include <vector>

namespace {

// The text buffer starts as question marks, which are neither '0' nor '1', so a place that
// expandBits leaves unwritten fails the comparison.
QByteArray expanded(const QByteArray &bytes)
{
    QByteArray text(bytes.size() * 8, '?');
    engine::expandBits(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(),
                       text.data());
    return text;
}

// Eight characters make one byte, so text.size() / 8 drops an incomplete last group. compactBits
// is given the number of bytes to produce, not the number of characters.
QByteArray compacted(const QByteArray &text)
{
    QByteArray bytes(text.size() / 8, '?');
    engine::compactBits(text.constData(), bytes.size(), reinterpret_cast<unsigned char *>(bytes.data()));
    return bytes;
}

// The index of each byte equals its value, which lets expandEveryByteValue find bit j of value v
// at text[8 * v + j].
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int v = 0; v < 256; ++v)
        bytes.append(char(v));
    return bytes;
}

} // namespace

// The rows and loops pin down one convention: the first character of a group is bit 0, the least
// significant. Qt Test runs a slot once for each row that the slot of the same name ending in
// _data adds.
class TestBits : public QObject
{
    Q_OBJECT

private slots:
    void bitText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("0x01") << QByteArray("\x01") << QByteArray("10000000");
        QTest::newRow("0x80") << QByteArray("\x80") << QByteArray("00000001");
        // 0x12 has bits 1 and 4 set, so the ones stand in places 1 and 4 counted from the left.
        QTest::newRow("0x12") << QByteArray("\x12") << QByteArray("01001000");
        QTest::newRow("0x0F") << QByteArray("\x0F") << QByteArray("11110000");
        QTest::newRow("0x41 0x42") << QByteArray("AB") << QByteArray("1000001001000010");
        // The explicit length keeps the zero byte, since a QByteArray built from a plain literal
        // ends at the first zero.
        QTest::newRow("0xFF 0x00") << QByteArray("\xFF\x00", 2) << QByteArray("1111111100000000");
        QTest::newRow("0x00 0xFF") << QByteArray("\x00\xFF", 2) << QByteArray("0000000011111111");
        QTest::newRow("nothing") << QByteArray() << QByteArray();
    }

    // The examples hold in both directions.
    void bitText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        QCOMPARE(expanded(bytes), text);
        QCOMPARE(compacted(text), bytes);
    }

    // Every byte value, each bit on its own, against the definition.
    void expandEveryByteValue()
    {
        const QByteArray text = expanded(allByteValues());
        QCOMPARE(text.size(), 256 * 8);
        for (int v = 0; v < 256; ++v)
            for (int j = 0; j < 8; ++j)
                QCOMPARE(text[8 * v + j], ((v >> j) & 1) ? '1' : '0');
        QCOMPARE(compacted(text), allByteValues());
    }

    // Only '0' clears a bit; every other character sets the bit of its place.
    void otherCharacters_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("byte");
        QTest::newRow("letters abcdefgh") << QByteArray("abcdefgh") << 0xFF;
        // The seven digits set bits 0 and 6, which is 0x41, and the line feed in place 7 adds
        // 0x80, giving 0xC1.
        QTest::newRow("line feed as bit 7") << QByteArray("1000001\n") << 0xC1;
        QTest::newRow("CR LF in bits 6, 7") << QByteArray("000000\r\n") << 0xC0;
        // The blanks stand in places 1, 3, 5 and 7: 0x02 + 0x08 + 0x20 + 0x80 = 0xAA.
        QTest::newRow("blanks") << QByteArray("0 0 0 0 ") << 0xAA;
        // These are bytes of value 0, not the character '0' (0x30), so they read as ones.
        QTest::newRow("zero bytes") << QByteArray(8, '\0') << 0xFF;
        QTest::newRow("'O' is not '0'") << QByteArray("O0000000") << 0x01;
    }

    void otherCharacters()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, byte);
        QCOMPARE(compacted(text), QByteArray(1, char(byte)));
    }

    // Any of the 256 character values in any of the eight places reads as a
    // set bit, unless it is '0'.
    void everyCharacterInEveryPlace()
    {
        for (int c = 0; c < 256; ++c) {
            for (int j = 0; j < 8; ++j) {
                QByteArray text(8, '0');
                text[j] = char(c);
                const int expected = c == '0' ? 0 : 1 << j;
                // The step through quint8 keeps values from 0x80 up positive where char is signed;
                // bit 7 would otherwise compare as a negative number.
                QCOMPARE(int(quint8(compacted(text)[0])), expected);
            }
        }
    }

    // Long buffers at odd addresses and odd lengths, both directions.
    void roundTripUnaligned()
    {
        std::mt19937 gen(11);
        std::vector<unsigned char> bytes(100003);
        for (auto &b : bytes)
            b = static_cast<unsigned char>(gen());
        // The offset shifts source and destination alike, and the count shrinks by the same amount
        // so that reading ends with the last byte.
        for (int offset : {0, 1, 3, 7}) {
            const std::ptrdiff_t count = std::ptrdiff_t(bytes.size()) - offset;
            // The eight spare characters keep the guard place 8 * count + offset inside the
            // buffer, also at offset 0 where it equals 8 * bytes.size().
            std::vector<char> text(8 * bytes.size() + 8, 'x');
            engine::expandBits(bytes.data() + offset, count, text.data() + offset);
            QCOMPARE(text[8 * count + offset], 'x'); // nothing written past the end
            // One element more than the input: count + offset equals bytes.size(), so the last
            // element is the guard checked below.
            std::vector<unsigned char> back(bytes.size() + 1, 0xEE);
            engine::compactBits(text.data() + offset, count, back.data() + offset);
            QVERIFY(std::equal(back.begin() + offset, back.begin() + offset + count,
                               bytes.begin() + offset));
            QCOMPARE(back[count + offset], 0xEE);
        }
    }

    void reverseBitsValues_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        // For example 0x35 is 00110101, which read backwards is 10101100, or 0xAC.
        const int rows[][2] = {{0x00, 0x00}, {0x01, 0x80}, {0x02, 0x40}, {0x0F, 0xF0},
                               {0x12, 0x48}, {0x35, 0xAC}, {0x55, 0xAA}, {0x80, 0x01},
                               {0xA5, 0xA5}, {0xC5, 0xA3}, {0xFF, 0xFF}};
        for (const auto &row : rows)
            QTest::addRow("0x%02X", row[0]) << row[0] << row[1];
    }

    void reverseBitsValues()
    {
        QFETCH(int, input);
        QFETCH(int, output);
        QCOMPARE(int(engine::reverseBits(std::uint8_t(input))), output);
    }

    // All 256 values: bit 7 - i is bit i, the reversal undoes itself, and
    // exactly the sixteen palindromes stay unchanged.
    void reverseBitsAllValues()
    {
        // The low four bits of a palindrome fix the high four, hence 2^4 = 16 values. They are
        // listed in ascending order because the loop collects them that way.
        const QList<int> palindromes{0x00, 0x18, 0x24, 0x3C, 0x42, 0x5A, 0x66, 0x7E,
                                     0x81, 0x99, 0xA5, 0xBD, 0xC3, 0xDB, 0xE7, 0xFF};
        QList<int> unchanged;
        for (int v = 0; v < 256; ++v) {
            const int r = engine::reverseBits(std::uint8_t(v));
            for (int i = 0; i < 8; ++i)
                QCOMPARE((r >> (7 - i)) & 1, (v >> i) & 1);
            QCOMPARE(int(engine::reverseBits(std::uint8_t(r))), v);
            if (r == v)
                unchanged << v;
        }
        QCOMPARE(unchanged, palindromes);
    }

    // The block form agrees with the single-byte form over a buffer at an odd
    // address and of odd length, and leaves the bytes around it alone.
    void reverseBitsBlock()
    {
        // One guard byte at each end encloses 773 bytes to reverse.
        std::vector<unsigned char> buffer(1 + 256 * 3 + 5 + 1);
        // As 7 is odd, i * 7 + 3 runs through all 256 byte values before it repeats, so the block
        // holds every value at least three times.
        for (std::size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<unsigned char>(i * 7 + 3);
        const std::vector<unsigned char> original = buffer;
        engine::reverseBitsBlock(buffer.data() + 1, std::ptrdiff_t(buffer.size()) - 2);
        QCOMPARE(buffer.front(), original.front());
        QCOMPARE(buffer.back(), original.back());
        for (std::size_t i = 1; i + 1 < buffer.size(); ++i)
            QCOMPARE(buffer[i], engine::reverseBits(original[i]));
    }
};

// The tests need no GUI, so the program runs on a QCoreApplication. The moc output is included
// after the class because Q_OBJECT stands in a .cpp file.
QTEST_GUILESS_MAIN(TestBits)
#include "tst_bits.moc"
