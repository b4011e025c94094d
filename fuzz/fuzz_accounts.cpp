// Fuzz target for the accounts.ini reader: any file gives both default digests of 40 hex digits
// or none at all.
#include "base/account_digests.h"
#include "fuzz_file_input.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isDigest(const QString &digest)
{
    if (digest.size() != 40)
        return false;
    for (const QChar c : digest) {
        if (!c.isDigit() && (c < u'A' || c > u'F'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeFuzzFile(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), ".ini");
    if (path.isEmpty())
        return 0;
    DefaultDigests digests;
    if (readDefaultDigests(path, digests)) {
        if (!isDigest(digests.user) || !isDigest(digests.administrator))
            std::abort();
    } else if (!digests.user.isEmpty() || !digests.administrator.isEmpty()) {
        std::abort();
    }
    return 0;
}
