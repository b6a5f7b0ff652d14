// SoX's standard-error chunks as progress text: any bytes give either nothing
// or the text of one progress update from its "Out:" on.
#include "fuzzinput.h"
#include "sox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray chunk(reinterpret_cast<const char *>(data), int(size));
    const QString message = soxProgressMessage(chunk);
    FUZZ_CHECK(message.isEmpty() || message.startsWith(QLatin1String("Out:")), message);
    FUZZ_CHECK(!message.contains(QLatin1Char('\r')), message);
    return 0;
}
