// qxChunker's part size from any field text and unit, and the digits of the
// part index for any file size: a part size is 0 (refused) or the value in
// bytes exactly, and an index has 1 to 19 digits.
#include "fuzzinput.h"
#include "mainwindow.h"
#include "numberfields.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int unit = in.number<int8_t>();
    const qint64 fileSize = in.number<qint64>() & std::numeric_limits<qint64>::max();
    const QString text = in.restText();

    const qint64 value = fieldNumber<qint64>(text).value_or(0);
    FUZZ_CHECK(value == 0 || fieldNumber<qint64>(QString::number(value)) == value, text);
    const qint64 partSize = partSizeFor(value, unit);
    FUZZ_CHECK(partSize >= 0, text);
    if (partSize == 0)
        return 0;
    const int shift = unit >= 1 && unit <= 3 ? 10 * unit : 0;
    FUZZ_CHECK(value > 0 && (partSize >> shift) == value, text);
    const int width = partIndexWidth(fileSize, partSize);
    FUZZ_CHECK(width >= 1 && width <= 19, text);
    FUZZ_CHECK(QString::number(fileSize / partSize).size() == width, text);
    return 0;
}
