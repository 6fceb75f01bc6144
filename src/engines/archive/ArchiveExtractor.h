#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Extracts a RAR or 7z archive into a folder, safely: entries whose names
// climb out of the folder ("../", absolute paths), symbolic links that point
// out of it, and entries that would be written through a link are refused;
// nothing that exists is overwritten. Any entry that cannot be extracted
// makes the whole extraction a failure, so a partial result is never taken
// for success.
//
// libarchive reads the archives; it decrypts nothing, so RAR 5 archives with
// encrypted entries are read by our own reader, which can do so when the
// entries are stored (as CreateRAR writes them). Other encrypted archives are
// refused with `foreignEncryption` set.
namespace ArchiveExtractor {

struct Result {
    bool ok = false;
    QString error;
    bool foreignEncryption = false;
    bool wrongPassword = false;
    // The archive's keys would take longer to derive than a reader may
    // spend (many salts, many rounds): refused, whatever the password.
    bool tooManyKeys = false;
};

// Called with the fraction of the archive read so far (0 to 1, exactly 1 as
// the last call of a complete extraction), on the extracting thread.
using Progress = std::function<void(double)>;

// `destination` is made when missing.
Result extract(const QString &archive, const QString &destination, const QByteArray &password,
               const Progress &progress = {});

// Whether the archive needs a password: any encrypted entry (or encrypted
// headers). An archive that cannot be opened counts as not protected.
bool isPasswordProtected(const QString &archive);

} // namespace ArchiveExtractor
