// qxExtract's linked range fields under any typing: the chain of changes
// that one edit starts ends within three steps (a field passes a new text on
// only when it differs, as the widget does), and afterwards every field's
// text reads as its value and end = start + size in wrapping 64-bit terms.
#include "cutfields.h"
#include "fuzzinput.h"
#include "numberfields.h"

namespace {

struct Fields {
    CutFields cut;
    QString text[3] = {QStringLiteral("0"), QString(), QString()}; // start, end, size as the form has them
    int depth = 0;
    int deepest = 0;

    void setText(int field, const QString &value)
    {
        if (text[field] == value)
            return;
        text[field] = value;
        deepest = qMax(deepest, ++depth);
        FUZZ_CHECK(depth <= 3, value);
        if (field == 0)
            setText(2, cut.startChanged(value));
        else if (field == 1)
            setText(2, cut.endChanged(value));
        else
            setText(1, cut.sizeChanged(value));
        --depth;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Fields f;
    while (!in.empty()) {
        const int field = in.number<uint8_t>() % 3;
        f.setText(field, in.text(40));
        FUZZ_CHECK(fieldNumber<qint64>(f.text[0]).value_or(0) == f.cut.start(), f.text[0]);
        FUZZ_CHECK(quint64(f.cut.end()) == quint64(f.cut.start()) + quint64(f.cut.size()),
                   f.text[0] + QLatin1Char('|') + f.text[1] + QLatin1Char('|') + f.text[2]);
        if (!f.text[1].isEmpty())
            FUZZ_CHECK(fieldNumber<qint64>(f.text[1]).value_or(0) == f.cut.end(), f.text[1]);
        if (!f.text[2].isEmpty())
            FUZZ_CHECK(fieldNumber<qint64>(f.text[2]).value_or(0) == f.cut.size(), f.text[2]);
    }
    return 0;
}
