#pragma once

#include "ui/shell/WindowController.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// What the shell needs of screens that other parts of the application
// supply: the archive tool's hand-over of an opened archive and its
// Services entry, and the shared settings windows of the duplicate and
// similar-image finders.

class DecompressionSignleViewController
{
public:
    // The archive the next extraction sheet opens.
    static inline std::optional<QString> decompressionFiles;
    // What the next extraction sheet tells once it ends, after its last
    // alert (true: unpacked); it takes it over.
    static inline std::function<void(bool)> whenDone;

    // Why the extraction window cannot take `path`, in the user's words
    // (naming what the file is), or empty for a 7z or RAR archive. Judged
    // by name and, for a file that is there, by its first bytes.
    static QString refusal(const QString &path);
    // Tells the refusal as the one "Decompress Failed" alert; false, and
    // nothing said, for an archive.
    static bool refuse(const QString &path);
};

// The Services-menu provider of the archive tool ("CreateRAR"). Linux has
// no Services menu, so registering it does nothing here.
class RARService
{
public:
    RARService() = default;
};

// A settings window whose content the duplicate finder
// (DuplicateConfigureViewController) or the similar-image finder
// (SimilarConfigureViewController) supplies, each registering it over the
// shell's empty stand-in; it takes its class's
// shared slot when its window loads, shows `title` (when given) and restyles
// its content on every change of appearance while it exists.
class SharedSettingsWindowController : public WindowController
{
    Q_OBJECT
public:
    SharedSettingsWindowController(QString identifier, QPointer<WindowController> *slot, ContentMaker content,
                                   QString title = QString(), QObject *parent = nullptr);

protected:
    void windowDidLoad() override;

private:
    QPointer<WindowController> *m_slot;
    QString m_title;
};

class DuplicateConfigureWindowController
{
public:
    static inline QPointer<WindowController> windowController;
};

class SimilarConfigureWindowController
{
public:
    static inline QPointer<WindowController> windowController;
};
