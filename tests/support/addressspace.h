// An address-space limit (RLIMIT_AS) for this process: the address space it
// has now and `room` more, so that allocations and thread stacks beyond that
// fail; the old limit comes back when it goes. Of no use under the address
// sanitizer, which needs an address space without limit.
#pragma once

#include <QFile>
#include <QtGlobal>

#include <sys/resource.h>

class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 room)
    {
        ok_ = getrlimit(RLIMIT_AS, &old_) == 0;
        rlimit limit = old_;
        limit.rlim_cur = rlim_t(addressSpace() + room);
        ok_ = ok_ && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    bool isSet() const { return ok_; }

private:
    // The address space this process has now, in bytes.
    static qint64 addressSpace()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }

    rlimit old_{};
    bool ok_ = false;
};
