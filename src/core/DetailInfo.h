#pragma once

#include "core/ImageRef.h"
#include "core/OptionalBox.h"
#include "core/ScanKinds.h"
#include "core/SeenStat.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class DetailInfo;
class Folder;
using DetailInfoRef = std::shared_ptr<DetailInfo>;
using FolderRef = std::shared_ptr<Folder>;

namespace scanrecords {

// The platform's earliest date, which records take when they have none.
QDateTime distantPast();

// "The file URL of the empty path": an empty URL, whose path text is "".
// Nothing exists at "", so a record or root holding it is never walked or
// deleted (it does not stand for the working directory).
inline QUrl emptyPathURL()
{
    return QUrl();
}

// Display colour every producer gives its records: opaque white, as ARGB.
constexpr quint32 kWhite = 0xFFFFFFFFu;

} // namespace scanrecords

// Totals of a record's children (a value record).
struct ChildrenInfos {
    qint64 hashValue = 0;
    qint64 finder = 0;
    qint64 totalSize = 0;
    qint64 totalNumber = 0;

    ChildrenInfos() = default;
    ChildrenInfos(qint64 hasValue, qint64 finder, qint64 totalSize, qint64 totalNumber)
        : hashValue(hasValue), finder(finder), totalSize(totalSize), totalNumber(totalNumber)
    {}

    friend bool operator==(const ChildrenInfos &, const ChildrenInfos &) = default;
};

inline size_t qHash(const ChildrenInfos &c, size_t seed = 0) noexcept
{
    return ::qHash(c.hashValue, seed);
}

// Items a scan keeps as compact rows until something needs them as records:
// a list opening their group, a tick of one of them, an erase. A large
// listing then costs a few dozen bytes per item, not a record each.
class DetailRows : public QSharedData
{
public:
    virtual ~DetailRows() = default;
    virtual qsizetype count() const = 0;
    // The records in listing order, numbered from 0, each marked `state`.
    virtual QList<DetailInfoRef> make(int state) const = 0;
};

// The universal result record, shared by scanner, screens and clean engine.
// Equality reads `findex` alone; hashing reads `hashValue` alone, which starts
// equal to `findex`; whoever regroups records into a hashed set renumbers both.
class DetailInfo
{
public:
    // Arguments of the designated initialiser, in field order, with their
    // defaults. `state`, `findex`, `title`, `size`, `description` and
    // `childrenInfos` have none: always give them.
    struct Init {
        int state;
        qint64 findex;
        QString title;
        ImageRef icon{};
        std::optional<QString> image{};
        qint64 size;
        quint32 color = scanrecords::kWhite;
        DetailKind kind = DetailKind::Folder;
        QDateTime date = scanrecords::distantPast();
        QUrl url = scanrecords::emptyPathURL();
        QString description;
        bool isHidden = false;
        bool canModify = true;
        ChildrenInfos childrenInfos;
        QList<DetailInfoRef> children{};
        std::optional<QString> id{};
    };

    explicit DetailInfo(Init init);
    static DetailInfoRef make(Init init) { return std::make_shared<DetailInfo>(std::move(init)); }

    // Ordered by size, not by meaning: one record per listed item, and
    // hundreds of thousands of them in a large scan.
    QString title;
    ImageRef icon;
    QString description;
    QList<DetailInfoRef> children;
    ChildrenInfos childrenInfos;
    qint64 findex;
    qint64 size;
    qint64 hashValue;
    QDateTime date;
    QUrl url;
    std::optional<QString> id;
    // Rarely set: kept on the heap, a pointer when empty.
    OptionalBox<QString> image;
    OptionalBox<QString> id2;
    // What the scan saw of the item, checked again before it is deleted;
    // none for a record made by hand.
    OptionalBox<SeenStat> seen;
    // Children not made yet (then `children` is empty): see madeChildren.
    QExplicitlySharedDataPointer<const DetailRows> unmadeChildren;
    int state;
    quint32 color;
    DetailKind kind;
    bool isHidden;
    bool canModify;
    bool removeFromCategory = false;
    // An entry of a real trash's "files" folder as the trash scan listed it:
    // only such an entry takes its ".trashinfo" along when it goes.
    bool trashEntry = false;
    // A description in a real trash's "info" folder whose entry is gone (a
    // clean stopped between the two): it goes only while the entry is gone.
    bool trashInfoAlone = false;

    // Whether the record has children, made or not.
    bool hasChildren() const { return !children.isEmpty() || unmadeChildren; }
    // How many children it has, made or not.
    qsizetype childCount() const { return unmadeChildren ? unmadeChildren->count() : children.size(); }
    // The children, made now if they were not: an unmade child has no mark
    // of its own, so each takes the record's (on when it is on, else off).
    const QList<DetailInfoRef> &madeChildren();

    friend bool operator==(const DetailInfo &a, const DetailInfo &b) { return a.findex == b.findex; }
};

inline size_t qHash(const DetailInfo &d, size_t seed = 0) noexcept
{
    return ::qHash(d.hashValue, seed);
}

// For hashed sets of shared records, which must compare the records, not the pointers.
struct DetailInfoRefHash {
    size_t operator()(const DetailInfoRef &d) const noexcept { return std::hash<qint64>()(d->hashValue); }
};
struct DetailInfoRefEqual {
    bool operator()(const DetailInfoRef &a, const DetailInfoRef &b) const noexcept { return *a == *b; }
};

// A root left unwalked, and why: a folder on its way is a mount that shows
// another folder (its entries are that folder's), or the root or a folder on
// its way is a symbolic link (what it leads to is not the root's). The root,
// and the folder that says why: the view's mount point, or the link.
struct LeftInView {
    enum class Reason { View, Link };
    QString item;
    QString view;
    Reason reason = Reason::View;
};

// The totals of one walked root (a shared record).
class Folder
{
public:
    explicit Folder(QUrl url, qint64 foSize = 0, qint64 foNumber = 0, qint64 fiSize = 0, qint64 fiNumber = 0)
        : url(std::move(url)), folderSize(foSize), folderNumber(foNumber), fileSize(fiSize), fileNumber(fiNumber)
    {}
    static FolderRef make(QUrl url, qint64 foSize = 0, qint64 foNumber = 0, qint64 fiSize = 0, qint64 fiNumber = 0)
    {
        return std::make_shared<Folder>(std::move(url), foSize, foNumber, fiSize, fiNumber);
    }

    // Another root's totals and left roots, summed into these.
    void add(const Folder &other)
    {
        folderSize += other.folderSize;
        folderNumber += other.folderNumber;
        fileSize += other.fileSize;
        fileNumber += other.fileNumber;
        leftInViews += other.leftInViews;
    }

    QUrl url;
    qint64 folderSize;
    qint64 folderNumber;
    qint64 fileSize;
    qint64 fileNumber;
    QList<LeftInView> leftInViews;
};
