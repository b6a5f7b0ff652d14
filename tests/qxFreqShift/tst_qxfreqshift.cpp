// qxFreqShift end to end: the worked examples, any frequency against the
// formula y[K] = x[K] * exp(-j*2*pi*(F/Fs)*K) in double precision across
// blocks, |F| >= Fs, saturation, the header rate preset, checks and their
// order, the output that cannot be created, the stop and the settings.
#include "faultchecks.h"
#include "mainwindow.h"
#include "numberchecks.h"
#include "programrun.h"
#include "startmessages.h"
#include "toolharness.h"

#include <QtTest>

#include <cmath>

namespace {

// Tests store a setting through this before they open a window, so that the window's job finds it.
// Each call builds a new object for the same program name.
ProgramSettings settings()
{
    return ProgramSettings(QStringLiteral("qxFreqShift"));
}

// One job in a fresh window: the fields as given, then Start.
JobRun shift(const QString &input, const QString &freq, const QString &rate, const QString &seek,
             const QString &output)
{
    // Output names follow the pattern "shift_", the frequency, "_" and the input's file name, in
    // the input's folder. The program chooses that path itself. The caller passes it here only so
    // that the result can be read back, and passes an empty string when no output is expected.
    return runJob<MainWindow>({{"lineEditFileName", input},
                               {"lineEditFreq", freq},
                               {"lineEditSamplerate", rate},
                               {"lineEditSeek", seek}},
                              output);
}

int truncated(double v)
{
    return v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : int(v);
}

// The first difference beyond `tolerance` between the output and the formula
// evaluated in double precision, sample K counted from seek, values truncated
// toward zero with saturation; a partial last sample must pass as read.
QString compareWithFormula(const QByteArray &input, qint64 seek, double freq, double rate,
                           const QByteArray &output, int tolerance)
{
    // Samples are paired up from the seek byte, not from the start of the file. An odd seek such
    // as 3 therefore joins bytes differently from the way the file was laid out, and the program
    // must do the same.
    const QByteArray data = input.mid(int(seek));
    // This comes before any indexing: the loop reads y at the positions of x, so a shorter output
    // would run past its end.
    if (output.size() != data.size())
        return QStringLiteral("size %1, expected %2").arg(output.size()).arg(data.size());
    const QList<int> x = int16Values(data);
    const QList<int> y = int16Values(output);
    const double r = freq / rate;
    // A sample is two 16-bit values, real then imaginary, so 4 bytes. The division drops the 1 to
    // 3 bytes of an incomplete last sample, which are compared separately after the loop.
    const qint64 samples = data.size() / 4;
    for (qint64 k = 0; k < samples; ++k) {
        const double turns = r * double(k);
        // Whole turns are removed before the multiplication by 2*pi so that the angle stays small
        // and exact for large k. With 9000/8000 and k = 1, 1.125 turns become 0.125 and the angle
        // is -pi/4. Because floor rounds down, negative frequencies work too: -0.375 turns become
        // 0.625, which is the same direction.
        const double angle = -2.0 * M_PI * (turns - std::floor(turns));
        const double xr = x[int(2 * k)];
        const double xi = x[int(2 * k + 1)];
        // This is the complex product of the sample and exp(j*angle). For the sample (100, 0) at a
        // quarter turn forward, cos is 0 and sin is 1, which gives (0, 100).
        const int er = truncated(xr * std::cos(angle) - xi * std::sin(angle));
        const int ei = truncated(xr * std::sin(angle) + xi * std::cos(angle));
        // A tolerance of 1 is needed even for a correct result: truncation turns a tiny rounding
        // difference, such as 99.9999 against 100.0, into a whole unit.
        if (std::abs(er - y[int(2 * k)]) > tolerance || std::abs(ei - y[int(2 * k + 1)]) > tolerance)
            return QStringLiteral("sample %1: (%2, %3), expected (%4, %5)")
                .arg(k).arg(y[int(2 * k)]).arg(y[int(2 * k + 1)]).arg(er).arg(ei);
    }
    if (output.mid(int(4 * samples)) != data.mid(int(4 * samples)))
        return QStringLiteral("partial last sample changed");
    // An empty string means that the output matches. Callers test for it and print anything else
    // as the reason for the failure.
    return QString();
}

// Three blocks and a bit, cut short inside the second block.
FaultJob shiftJob(int size = 3 * kDefaultBlockSize + 6)
{
    // At seek 0 the 6 bytes after the three blocks are one whole sample and 2 bytes of a partial
    // one, so the fault runs cover an incomplete last sample as well.
    return singleInputJob("rec.iq", size, kDefaultBlockSize + 1000, "lineEditFileName",
                          {{"lineEditSamplerate", "8000"}, {"lineEditFreq", "1000"}, {"lineEditSeek", "0"}});
}

} // namespace

// Qt Test runs the private slots as tests. A slot named with the suffix _data fills the rows for
// the slot of the same name without it, and the test then runs once per row. Most tests build a
// scratch folder, store settings if needed, run a job in a new window and compare the output
// bytes, status texts and error texts.
class TestQxFreqShift : public QObject
{
    Q_OBJECT

private slots:
    // Nothing in Qt's log at start (no connectSlotsByName warning).
    void noMessagesAtStart() { checkNoMessagesAtStart<MainWindow>(); }
    // Digit-group separators cannot be typed into a number field, whatever the locale.
    void separatorsCannotBeTyped() { checkSeparatorsCannotBeTyped<MainWindow>(); }

    void faults_data() { addJobFaultRows(); }
    void faults() { checkJobFault<MainWindow>(shiftJob()); }
    void settingsFaults_data() { addSettingsFaultRows(); }
    void settingsFaults() { checkSettingsFault<MainWindow>("qxFreqShift"); }
    // The size of 1001 bytes is 250 samples and one byte over, so this job also ends in a partial
    // sample.
    void seekBeyond4GiB() { checkSeekBeyond4GiB<MainWindow>(shiftJob(1001)); }

    // Qt Test calls this after every test function and every data row, also after a failure.
    // Without it a block size stored by one row would still be in force in the next, and tests
    // that rely on the defaults would fail.
    void cleanup() { settings().clear(); }

    // All rows run at 8000 samples per second, so 2000 is a quarter turn per sample and 1000 an
    // eighth. The expected values can be worked out by hand.
    void examples_data()
    {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<QList<int>>("input");
        QTest::addColumn<QList<int>>("expected");
        const QList<int> tone{100, 0, 100, 0, 100, 0, 100, 0};
        // A negative frequency turns the samples forward, since the exponent has a minus sign:
        // (100, 0), (0, 100), (-100, 0), (0, -100). The list for the positive frequency is its
        // mirror image.
        const QList<int> up{100, 0, 0, 100, -100, 0, 0, -100};
        const QList<int> down{100, 0, 0, -100, -100, 0, 0, 100};
        QTest::newRow("-2000") << "-2000" << kDefaultBlockSize << tone << up;
        QTest::newRow("2000") << "2000" << kDefaultBlockSize << tone << down;
        // Blocks of three samples and one: the phase runs on.
        QTest::newRow("-2000, 12-byte blocks") << "-2000" << 12 << tone << up;
        QTest::newRow("2000, 12-byte blocks") << "2000" << 12 << tone << down;
        // A block must hold whole samples, so 15 is rounded down to 12, three samples. Were it
        // used as it stands, a sample would be split between two blocks.
        QTest::newRow("2000, block size 15 used as 12") << "2000" << 15 << tone << down;
        // The rotated real part, about 46339.4, saturates.
        QTest::newRow("1000 saturates") << "1000" << kDefaultBlockSize << QList<int>{32767, 32767, 32767, 32767}
                                        << QList<int>{32767, 32767, 32767, 0};
        // 9000/8000 is 1.125 turns per sample. The whole turn has no effect, and the eighth that
        // remains is the shift by 1000.
        QTest::newRow("9000 saturates like 1000") << "9000" << kDefaultBlockSize << QList<int>{32767, 32767, 32767, 32767}
                                                  << QList<int>{32767, 32767, 32767, 0};
    }

    void examples()
    {
        QFETCH(QString, freq);
        QFETCH(int, blockSize);
        QFETCH(QList<int>, input);
        QFETCH(QList<int>, expected);
        settings().set("Params/BlockSize", blockSize);
        Scratch dir;
        const QString in = dir.write("s.iq", int16Bytes(input));
        const JobRun run = shift(in, freq, "8000", "0", dir.path("shift_" + freq + "_s.iq"));
        // No tolerance here: the expected values must be met exactly.
        QCOMPARE(int16Values(run.output), expected);
        QCOMPARE(run.statuses.last(), QStringLiteral("Completed"));
        QCOMPARE(Scratch::read(in), int16Bytes(input));
    }

    // The output name carries the frequency as entered, not as reduced: 24000 stays in the name
    // although the shift is zero. A text that is no number is read as 0 and is named so.
    void copies_data()
    {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << "0" << "8000" << "shift_0_c.iq";
        QTest::newRow("F = Fs") << "8000" << "8000" << "shift_8000_c.iq";
        QTest::newRow("F = -Fs") << "-8000" << "8000" << "shift_-8000_c.iq";
        QTest::newRow("F = 3 Fs") << "24000" << "8000" << "shift_24000_c.iq";
        QTest::newRow("any F at Fs 1") << "12345" << "1" << "shift_12345_c.iq";
        QTest::newRow("F not a number reads 0") << "x" << "8000" << "shift_0_c.iq";
    }

    // A whole number of cycles per sample changes nothing: the output is the
    // input from Seek on, byte for byte.
    void copies()
    {
        QFETCH(QString, freq);
        QFETCH(QString, rate);
        QFETCH(QString, name);
        settings().set("Params/BlockSize", 40);
        Scratch dir;
        // From byte 5 on there are 998 bytes, which is 24 * 40 + 38. The last block holds nine
        // samples and 2 bytes of a tenth, so the copy also covers a partial sample.
        const QByteArray data = randomBytes(1003, 4);
        const QString in = dir.write("c.iq", data);
        const JobRun run = shift(in, freq, rate, "5", dir.path(name));
        QCOMPARE(run.output, data.mid(5));
        QCOMPARE(run.statuses.size(), 25 + 1); // 24 blocks of 40 bytes, one of 38, "Completed"
        QCOMPARE(run.statuses.last(), QStringLiteral("Completed"));
    }

    // The remainder keeps the sign of F: -9000 goes to -1000, not to 7000, and -16003 less two
    // times -8000 leaves -3.
    void reducedFrequency_data()
    {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("sameAs");
        QTest::newRow("9000 like 1000") << "9000" << "1000";
        QTest::newRow("-9000 like -1000") << "-9000" << "-1000";
        QTest::newRow("17000 like 1000") << "17000" << "1000";
        QTest::newRow("23999 like 7999") << "23999" << "7999";
        QTest::newRow("-16003 like -3") << "-16003" << "-3";
    }

    // |F| >= Fs shifts exactly as F less its whole multiples of Fs.
    void reducedFrequency()
    {
        QFETCH(QString, freq);
        QFETCH(QString, sameAs);
        settings().set("Params/BlockSize", 4000);
        Scratch dir;
        // After the seek of 3 there are 39998 bytes: nine blocks of 4000 and one of 3998, which
        // ends in half a sample.
        const QByteArray data = randomBytes(40001, 8);
        const QString in = dir.write("r.iq", data);
        const JobRun reduced = shift(in, freq, "8000", "3", dir.path("shift_" + freq + "_r.iq"));
        const JobRun plain = shift(in, sameAs, "8000", "3", dir.path("shift_" + sameAs + "_r.iq"));
        QCOMPARE(reduced.output.size(), data.size() - 3);
        // Without this and the size check, two empty outputs or two unshifted copies would be
        // equal to each other and pass.
        QVERIFY(reduced.output != data.mid(3));
        // Both runs must agree byte for byte. The formula's tolerance of one unit does not apply,
        // because the reduced frequency is the same number in both.
        QVERIFY(reduced.output == plain.output);
    }

    void formula_data()
    {
        QTest::addColumn<int>("freq");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("seek");
        QTest::addColumn<int>("size");
        // Frequencies whose F/Fs single precision holds exactly (or, near 0,
        // to far below a sample's worth), so that the double formula is the
        // reference as it stands. Block sizes that leave a short last block.
        QTest::newRow("1000/8000, default blocks, seek 3") << 1000 << 8000 << kDefaultBlockSize << 3 << 2300003;
        QTest::newRow("-3000/8000, 64 KiB blocks, seek 7") << -3000 << 8000 << 65536 << 7 << 1200002;
        // A block of 65532 bytes is 16383 samples, an odd count, in contrast to the powers of two
        // in the neighbouring rows.
        QTest::newRow("12345/32768, 65532-byte blocks, seek 1") << 12345 << 32768 << 65532 << 1 << 1200001;
        QTest::newRow("9000/8000 reduced, seek 5") << 9000 << 8000 << 65536 << 5 << 1200000;
        QTest::newRow("-17000/8000 reduced, seek 2") << -17000 << 8000 << 65536 << 2 << 1200003;
        QTest::newRow("32767/32768, just below Fs") << 32767 << 32768 << 65536 << 1 << 1200001;
        // The frequency is 1e-9 of a turn per sample short of a whole turn. Over the 299998
        // samples this adds up to about 0.0003 turns, or 0.0019 radians, which moves a full-scale
        // value by about 60 units. Treating the quotient as exactly 1 and copying the input would
        // therefore fail the tolerance of 1.
        QTest::newRow("999999999/1e9, quotient rounds to 1") << 999999999 << 1000000000 << 65536 << 7 << 1200000;
        // The same case with a negative sign and a rate that is not a round number. Both values
        // still fit in an int.
        QTest::newRow("-1410065406/1410065407") << -1410065406 << 1410065407 << 65536 << 3 << 1200000;
        // Three samples a block: the phase is carried 100 times. (Held in
        // single precision between blocks, it drifts from the formula by
        // more than a unit after a few hundred such blocks.)
        QTest::newRow("1000/8000, 12-byte blocks, seek 7") << 1000 << 8000 << 12 << 7 << 1210;
        // The seek leaves 1205 bytes: 100 full blocks, then one sample and a single byte.
        QTest::newRow("-3000/8000, 12-byte blocks, seek 5") << -3000 << 8000 << 12 << 5 << 1210;
        QTest::newRow("12345/32768, 12-byte blocks, seek 1") << 12345 << 32768 << 12 << 1 << 1210;
    }

    void formula()
    {
        QFETCH(int, freq);
        QFETCH(int, rate);
        QFETCH(int, blockSize);
        QFETCH(int, seek);
        QFETCH(int, size);
        settings().set("Params/BlockSize", blockSize);
        Scratch dir;
        const QByteArray data = randomBytes(size, quint32(freq));
        const QString in = dir.write("long.iq", data);
        // The name must match the text typed into the frequency field below, minus sign included.
        const QString out = dir.path(QStringLiteral("shift_%1_long.iq").arg(freq));
        const JobRun run = shift(in, QString::number(freq), QString::number(rate), QString::number(seek), out);
        QCOMPARE(run.statuses.last(), QStringLiteral("Completed"));
        const QString diff = compareWithFormula(data, seek, freq, rate, run.output, 1);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(Scratch::read(in) == data);
    }

    // The input is 64 bytes long, so 64 is the first offset with nothing left to read.
    void seekAtOrPastTheEnd_data()
    {
        QTest::addColumn<QString>("seek");
        QTest::newRow("at the end") << "64";
        QTest::newRow("past the end") << "100";
    }

    void seekAtOrPastTheEnd()
    {
        QFETCH(QString, seek);
        Scratch dir;
        const QString in = dir.write("e.iq", randomBytes(64));
        const JobRun run = shift(in, "1000", "8000", seek, dir.path("shift_1000_e.iq"));
        // Empty output data alone would not show that the file was created, so its existence is
        // checked as well.
        QVERIFY(QFile::exists(dir.path("shift_1000_e.iq")));
        QVERIFY(run.output.isEmpty());
        // With nothing to process no block status appears, only the final one.
        QCOMPARE(run.statuses, QStringList{"Completed"});
    }

    // Many rows break several rules at once, and the one message expected shows which check comes
    // first: file name, file, then empty frequency, rate and seek, and only then the values
    // themselves.
    void checks_data()
    {
        QTest::addColumn<QString>("file"); // "in" for the scratch input
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("seek");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<QString>("error"); // %1: the file field
        const int b = kDefaultBlockSize;
        QTest::newRow("no file, no fields") << "" << "" << "" << "" << b << "Set file name";
        QTest::newRow("file not found first") << "nosuch.iq" << "" << "" << "" << b << "File %1 not found";
        QTest::newRow("folder") << "dir" << "" << "" << "" << b << "File %1 not open";
        QTest::newRow("all fields empty") << "in" << "" << "" << "" << b << "Frequency is not specified, %1";
        // The rate 0 and the seek -4 are wrong too, but an empty field is reported before any bad
        // value.
        QTest::newRow("frequency before a bad rate") << "in" << "" << "0" << "-4" << b << "Frequency is not specified, %1";
        QTest::newRow("rate empty") << "in" << "100" << "" << "" << b << "Samplerate is not specified, %1";
        QTest::newRow("seek empty") << "in" << "100" << "8000" << "" << b << "Seek is not specified, %1";
        QTest::newRow("empty seek before block size") << "in" << "100" << "8000" << "" << 0 << "Seek is not specified, %1";
        QTest::newRow("rate 0") << "in" << "100" << "0" << "0" << b << "Incorrect parameters";
        QTest::newRow("rate negative") << "in" << "100" << "-8000" << "0" << b << "Incorrect parameters";
        QTest::newRow("rate not a number") << "in" << "100" << "abc" << "0" << b << "Incorrect parameters";
        // 3000000000 is above 2147483647, the largest int, so it cannot be taken as a rate.
        QTest::newRow("rate beyond int") << "in" << "100" << "3000000000" << "0" << b << "Incorrect parameters";
        QTest::newRow("seek negative") << "in" << "100" << "8000" << "-4" << b << "Incorrect parameters";
        QTest::newRow("block size 0") << "in" << "100" << "8000" << "0" << 0 << "Incorrect parameters";
        // Rounded down to whole samples of 4 bytes, a block of 3 would be empty.
        QTest::newRow("block size 3") << "in" << "100" << "8000" << "0" << 3 << "Incorrect parameters";
        QTest::newRow("block size 1 GiB") << "in" << "100" << "8000" << "0" << (1 << 30) << "Incorrect parameters";
        // Texts with digit-group separators (only the settings file can put them there).
        QTest::newRow("frequency 3,000") << "in" << "3,000" << "8000" << "0" << b << "Incorrect parameters";
        // A frequency with separators is refused, unlike the plain text "x", which reads as 0 in
        // the copies test.
        QTest::newRow("frequency -3.000") << "in" << "-3.000" << "8000" << "0" << b << "Incorrect parameters";
        QTest::newRow("rate 8,000") << "in" << "100" << "8,000" << "0" << b << "Incorrect parameters";
        QTest::newRow("seek 1,000") << "in" << "100" << "8000" << "1,000" << b << "Incorrect parameters";
    }

    void checks()
    {
        QFETCH(QString, file);
        QFETCH(QString, freq);
        QFETCH(QString, rate);
        QFETCH(QString, seek);
        QFETCH(int, blockSize);
        QFETCH(QString, error);
        settings().set("Params/BlockSize", blockSize);
        Scratch dir;
        const QString in = dir.write("in.iq", randomBytes(64));
        // The subfolder is for the row that names a folder as its input: it exists but cannot be
        // opened as a file.
        QDir(dir.path("")).mkdir("dir");
        const QString field = file == "in" ? in : file == "dir" ? dir.path("dir") : file;
        const JobRun run = shift(field, freq, rate, seek, QString());
        // The placeholder is filled in only where there is one, since arg() on a text without it
        // logs a warning. Comparing whole lists also requires that exactly one error is shown.
        QCOMPARE(run.errors, QStringList{error.contains("%1") ? error.arg(field) : error});
        QVERIFY(run.statuses.isEmpty());
        // A refused job must leave no output behind. The filter lists files only, so the subfolder
        // made above does not count.
        QCOMPARE(QDir(dir.path("")).entryList(QDir::Files), QStringList{"in.iq"});
    }

    // An output that cannot be created stops the job before it runs.
    void outputNotCreated()
    {
        Scratch dir;
        const QString in = dir.write("x.iq", randomBytes(64));
        // A folder that already has the output's name keeps the file from being created.
        QDir(dir.path("")).mkdir("shift_1000_x.iq");
        const JobRun run = shift(in, "1000", "8000", "0", QString());
        QCOMPARE(run.errors, QStringList{"File " + dir.path("shift_1000_x.iq") + " not created"});
        QVERIFY(run.statuses.isEmpty());
    }

    // The rate is a little-endian 32-bit number, at byte 24 of a .wav and at byte 4 of a .sgn
    // file. The seek is set to the header's length, 44 or 8. Where no preset applies, the fields
    // keep the 1234 and 9 that the test enters beforehand.
    void headerRate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("seek");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("body");
        QByteArray wav(44, '\0');
        // The bytes 80 bb 00 00 read lowest first are 0xbb80, which is 48000.
        wav.replace(24, 4, QByteArray::fromHex("80bb0000")); // 48000
        QByteArray sgn(8, '\0');
        sgn.replace(4, 4, QByteArray::fromHex("00770100")); // 96000
        QByteArray wavZero(44, '\0');
        QByteArray wavTopBit = wav;
        // Byte 27 is the highest byte of the rate, so the value becomes 0x8000bb80, too large for
        // a positive int. The rate field then stays as it was, but the seek is still set to 44.
        wavTopBit[27] = char(0x80);
        QTest::newRow("wav 48000") << "rec.wav" << wav << "44" << "48000" << 403;
        QTest::newRow("sgn 96000") << "rec.sgn" << sgn << "8" << "96000" << 403;
        QTest::newRow("wav rate 0: unchanged") << "rec.wav" << wavZero << "44" << "1234" << 403;
        QTest::newRow("wav top bit set: unchanged") << "rec.wav" << wavTopBit << "44" << "1234" << 403;
        // The suffix is compared with regard to case, so upper-case WAV gets no preset.
        QTest::newRow("WAV: no preset") << "rec.WAV" << wav << "9" << "1234" << 403;
        QTest::newRow("iq: no preset") << "rec.iq" << wav << "9" << "1234" << 403;
        // Bytes 24 and 25 only: the missing high bytes count as 0.
        QTest::newRow("short wav") << "short.wav" << wav.left(26) << "44" << "48000" << 0;
    }

    void headerRate()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, header);
        QFETCH(QString, seek);
        QFETCH(QString, rate);
        QFETCH(int, body);
        Scratch dir;
        const QByteArray data = header + randomBytes(body, 2);
        const QString in = dir.write(name, data);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        // These values differ from every preset, so an untouched field can be told from one that
        // was filled in. They must be entered before setFileName, which may overwrite them.
        h.setText("lineEditSamplerate", "1234");
        h.setText("lineEditSeek", "9");
        // With a frequency of 0 the output is a plain copy, so the last check shows directly which
        // seek the job used.
        h.setText("lineEditFreq", "0");
        w.setFileName(in);
        QCOMPARE(h.text("lineEditSeek"), seek);
        QCOMPARE(h.text("lineEditSamplerate"), rate);
        QCOMPARE(w.windowTitle(), name + " - qxFreqShift");
        h.pressStart();
        // In the short row the seek of 44 lies past the 26 bytes of the file, and both sides are
        // empty.
        QCOMPARE(Scratch::read(dir.path("shift_0_" + name)), data.mid(seek.toInt()));
    }

    void stop()
    {
        Scratch dir;
        // After the seek of 2 there are four full blocks and one last sample, so a stop at the
        // second block leaves work undone.
        const QByteArray data = randomBytes(4 * kDefaultBlockSize + 6, 9);
        const QString in = dir.write("big.iq", data);
        const QString out = dir.path("shift_1000_big.iq");
        // The uninterrupted run gives the reference for both the stopped output and the repeated
        // one.
        const QByteArray whole = shift(in, "1000", "8000", "2", out).output;
        QCOMPARE(whole.size(), data.size() - 2);

        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        h.setText("lineEditFileName", in);
        h.setText("lineEditFreq", "1000");
        h.setText("lineEditSamplerate", "8000");
        h.setText("lineEditSeek", "2");
        // The press is set up before the job starts and happens when the status "block: 1"
        // appears. During a run the Start button stops the job.
        h.pressStartOnStatus("block: 1");
        h.pressStart();
        // Blocks are counted from 0. The block being announced when the stop comes is still
        // finished, and a stopped job ends with "Completed" like a full one.
        QCOMPARE(h.statuses, (QStringList{"block: 0", "block: 1", "Completed"}));
        QVERIFY(Scratch::read(out) == whole.left(2 * kDefaultBlockSize));
        // The next press starts again from the first sample and phase 0.
        h.clear();
        h.pressStart();
        QCOMPARE(h.lastStatus(), QStringLiteral("Completed"));
        // The full output must replace the two blocks left by the stopped run, not be added to
        // them.
        QVERIFY(Scratch::read(out) == whole);
        QVERIFY(Scratch::read(in) == data);
    }

    // The three fields are written at close and restored at the next start
    // while the remembered file exists; the block size is never written.
    void settingsRoundTrip()
    {
        Scratch dir;
        const QString in = dir.write("s.iq", randomBytes(16));
        // Each entry gives a field, the settings key it is stored under and the text to carry
        // through. The texts differ from the defaults of 8000, 0 and 0, so a value that was not
        // restored would show.
        const QString mismatch = roundTripMismatch<MainWindow>(settings(), in,
                                                                {{"lineEditSamplerate", "LastParam/SampleRate", "44100"},
                                                                 {"lineEditFreq", "LastParam/Freq", "-12500"},
                                                                 {"lineEditSeek", "LastParam/Seek", "4"}});
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(!settings().contains("Params/BlockSize"));
    }

    void settingsDefaultsForTheRecentFile()
    {
        Scratch dir;
        const QString in = dir.write("s.iq", randomBytes(16));
        // Only the file is remembered and none of the LastParam keys exist, so the fields must
        // show their defaults. It has to be stored before the window is built, as the window reads
        // it at start.
        settings().set("Path/RecentFile", in);
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("s.iq - qxFreqShift"));
        QCOMPARE(h.text("lineEditSamplerate"), QStringLiteral("8000"));
        QCOMPARE(h.text("lineEditFreq"), QStringLiteral("0"));
        QCOMPARE(h.text("lineEditSeek"), QStringLiteral("0"));
    }

    // A remembered file that is gone: the keys are not read, the fields stay
    // empty, and Start stops at the first empty field.
    void settingsNotReadWithoutTheRecentFile()
    {
        Scratch dir;
        // Nothing is ever written to this path, so the remembered file does not exist.
        const QString gone = dir.path("gone.iq");
        settings().set("Path/RecentFile", gone);
        // The three keys hold usable values, so empty fields prove that they were skipped rather
        // than absent.
        settings().set("LastParam/SampleRate", "44100");
        settings().set("LastParam/Freq", "100");
        settings().set("LastParam/Seek", "4");
        MainWindow w(nullptr, {});
        ToolHarness h(&w);
        QCOMPARE(h.text("lineEditFileName"), gone);
        QCOMPARE(w.windowTitle(), QStringLiteral("qxFreqShift"));
        QVERIFY(h.text("lineEditSamplerate").isEmpty());
        QVERIFY(h.text("lineEditFreq").isEmpty());
        QVERIFY(h.text("lineEditSeek").isEmpty());
        const QString in = dir.write("here.iq", randomBytes(16));
        // An existing input is entered so that the file checks pass and Start gets as far as the
        // empty fields.
        h.setText("lineEditFileName", in);
        h.pressStart();
        QCOMPARE(h.errorTexts(), QStringList{"Frequency is not specified, " + in});
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included here, after the
// class is defined.
QX_TEST_MAIN(TestQxFreqShift)
#include "tst_qxfreqshift.moc"
