#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Extracts a RAR or 7z archive into a folder, safely: entries whose names
// climb out of the folder ("../", absolute paths) and entries that would be
// written through a link are refused, nothing that exists is overwritten, and
// any such entry makes the whole extraction a failure, so a partial result is
// never taken for success. A symbolic link that would lead out of the folder
// (absolute, or climbing out, also through links made before or after it) is
// skipped and listed; the rest is extracted. A hard link may only join what
// this extraction made, and a hard link to a symbolic link is judged as a
// link from where its own name lies.
//
// Contents that fail their checksum (libarchive tells a 7z one as a mere
// warning) or end early fail the extraction with the entry's name; the
// partly written file is removed at once.
//
// The unpacked size is bounded: an entry whose declared size does not fit in
// the free space stops the extraction, an entry that writes more than it
// declared is damaged, and an archive that unpacks to more than kMaxRatio
// times its own size is refused unless the caller allows it.
//
// RAR 5 archives whose entries are all stored (as CreateRAR writes them,
// plain or encrypted) are read by our own reader; the rest by libarchive,
// which decrypts nothing: other encrypted archives are refused with
// `foreignEncryption` set.
namespace ArchiveExtractor {

constexpr qint64 kMaxRatio = 1000;

struct Result {
    bool ok = false;
    QString error;
    // Entries left out of a successful extraction: "name: reason".
    QStringList skipped;
    // What this extraction made, in the order made (file-system bytes):
    // the only things a clean-up after a failure may remove.
    QList<QByteArray> made;
    // The archive's data cannot be read as its format says.
    bool damaged = false;
    // The first entry whose contents could not be read whole (its file is
    // not left behind), and whether they failed their checksum.
    QString damagedEntry;
    bool badChecksum = false;
    // The declared sizes do not fit in the free space.
    bool noRoom = false;
    // It would unpack to more than kMaxRatio times its size; `unpackedSize`
    // says how much it declared so far.
    bool tooLarge = false;
    qint64 unpackedSize = 0;
    bool foreignEncryption = false;
    bool wrongPassword = false;
    // The archive's keys would take longer to derive than a reader may
    // spend (many salts, many rounds): refused, whatever the password.
    bool tooManyKeys = false;
};

// Called with the fraction of the archive read so far (0 to 1, exactly 1 as
// the last call of a complete extraction), on the extracting thread.
using Progress = std::function<void(double)>;

// `destination` is made when missing. `allowHighRatio`: the user agreed to
// unpack an archive past kMaxRatio.
Result extract(const QString &archive, const QString &destination, const QByteArray &password,
               const Progress &progress = {}, bool allowHighRatio = false);

// Removes what `made` lists, deepest first: files and links by name, folders
// only when empty, nothing followed through a link.
void removeMade(const QList<QByteArray> &made);

// Whether the archive needs a password: any encrypted entry (or encrypted
// headers). An archive that cannot be opened counts as not protected.
bool isPasswordProtected(const QString &archive);

} // namespace ArchiveExtractor
