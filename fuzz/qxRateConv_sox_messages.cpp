// SoX's standard error followed chunk by chunk: however the bytes are cut
// into chunks, the last message and the failure are those of the whole text
// at once, and a message is one line.
#include "fuzzinput.h"
#include "sox.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    QList<int> cuts; // chunk lengths
    for (int n = in.number<uint8_t>() % 8; n > 0; --n)
        cuts << in.number<uint8_t>();
    const QByteArray text = in.rest();

    SoxMessages whole;
    whole.add(text);
    SoxMessages pieces;
    int at = 0;
    for (int cut : cuts) {
        pieces.add(text.mid(at, cut));
        at += cut;
    }
    pieces.add(text.mid(at));

    FUZZ_CHECK(pieces.lastLine() == whole.lastLine(), whole.lastLine());
    FUZZ_CHECK(pieces.failure() == whole.failure(), whole.failure());
    for (const QString &line : {whole.lastLine(), whole.failure()})
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')), line);
    FUZZ_CHECK(whole.failure().isEmpty() || whole.failure().contains(QLatin1String(" FAIL ")), whole.failure());
    whole.clear();
    FUZZ_CHECK(whole.lastLine().isEmpty() && whole.failure().isEmpty(), QString());
    return 0;
}
