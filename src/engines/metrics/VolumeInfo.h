#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

// Kinds of content a volume's usage is split into.
// System: the blocks reserved for root, free but not available to users.
enum class FileTypeName {
    Apps,
    Music,
    Movie,
    Picture,
    Mail,
    IOS,
    iCloud,
    iTunes,
    Document,
    System,
    Other,
    Available,
    Calculating
};

// The display text of a kind ("Apps", ..., "iOS Backup", ..., "System", ..., "Calculating").
QString name(FileTypeName kind);

// One slice of a volume's usage; percent is a fraction of the capacity (0..1).
struct FileType {
    FileTypeName name = FileTypeName::Other;
    qint64 bytes = 0;
    double percent = 0.0;
};

struct FileDistribution {
    qint64 capacity = 0;
    qint64 available = 0;
    QList<FileType> distribution;
    // Blocks nobody holds, root's reserve included; none: the same as available.
    std::optional<qint64> free;

    // Used space as df counts it: capacity minus free blocks.
    qint64 used() const;
    // Root's reserve: free blocks that are not available.
    qint64 reserved() const;
    // Whether every measured kind is in (no "Calculating" slice is left).
    bool measured() const;
    // The used space not held by a measured slice. Always present.
    std::optional<FileType> other() const;
};

class VolumeInfo;
using VolumeInfoRef = std::shared_ptr<VolumeInfo>;

// One mounted volume with its usage by kind. The process keeps one list of
// the mounted volumes (built on first use; its first entry, "/", is the main
// volume). The first getDistribution() starts measuring the Applications
// software folders and the device-backup folder off the main thread; until
// both sizes are in, the used space not yet attributed is "Calculating",
// then "Other". Used space is what df shows: capacity minus free blocks;
// root's reserve, neither used nor available, is a slice of its own
// ("System"), so the slices always make up the whole capacity. A measured
// kind never holds more than the used space.
// Used on the main thread only.
class VolumeInfo : public std::enable_shared_from_this<VolumeInfo>
{
public:
    // Measures a folder off the calling thread and calls back once, on the
    // main queue, with its size in bytes (0 when it is not an existing
    // folder): the shape of the walker's asynchronous folder size.
    using FolderSizer = std::function<void(const QUrl &folder, std::function<void(qint64 size)> doneCalculating)>;

    static constexpr int calculateModule = 4;

    std::optional<QString> name;
    std::optional<QString> volumeType;
    std::optional<QString> image; // a freedesktop icon name
    qint64 capacity = 0;
    qint64 available = 0;
    std::optional<qint64> free; // none when the volume does not say
    bool removable = false;
    std::optional<FileDistribution> fileDistribution;
    bool isLocal = true;
    bool startCalculating = false;

    // The mounted volumes, built by the first getMainVolume().
    static inline QList<VolumeInfoRef> volumes;

    // Reads the volume's name, capacities and flags and builds the first
    // distribution; a failed read logs "Error in mount volumes" and leaves
    // every field at its initial value.
    static VolumeInfoRef create(const QUrl &volumeURL);

    static FileDistribution initDistributionWithCapacity(qint64 capacity, qint64 available,
                                                         std::optional<qint64> free = std::nullopt);
    // Where installed software lives: the Applications folder on the macOS
    // table; /usr, /opt and the Flatpak and Snap folders on Linux.
    static QStringList softwareFolders(const class Paths &paths);
    static QList<VolumeInfoRef> mountedVolumes();
    // Null when no volume is mounted at all.
    static VolumeInfoRef getMainVolume();

    const QUrl &url() const { return m_url; }

    std::optional<QList<FileType>> getDistribution();
    void updateDistribution(FileTypeName name, qint64 size);
    void recalculateFileDistribution();
    void calculatingDistributionForLocalVolume();

    // Reads the capacities again (cheap, for every sample); the measured
    // slices stay and the unattributed rest follows the used space. A
    // failed read keeps the last figures.
    void readCapacity();
    // Reads this volume's figures again and starts over its distribution
    // (the next getDistribution() measures anew); sizes still arriving from
    // the earlier measurement are dropped. For after a clean.
    void refresh();
    // Lists the mounted volumes again: volumes still mounted keep their
    // objects and refresh(), new ones are added, gone ones dropped.
    static void refreshVolumes();

    // The folder size the measurement uses; the default walks with QDirIterator.
    static void setFolderSizer(FolderSizer sizer);
    static FolderSizer defaultFolderSizer();

private:
    explicit VolumeInfo(const QUrl &volumeURL);
    void readResourceValues();
    void doneApps(qint64 size);
    void doneIOS(qint64 size);

    QUrl m_url;
    quint64 m_generation = 0;
};
