#pragma once

#include "core/Module.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

// What the extensions lists show in their rows (class-level members only):
// the texts and states, without the views.
class ExtensionRows
{
public:
    ExtensionRows() = delete;

    static constexpr int shownLength = 40;

    // Longer than `shownLength` UTF-16 code units: the first ones and "...".
    static QString shortened(const QString &text);

    // A category row: no title, no description, the size as byte count.
    struct CategoryRow {
        QString title;
        QString description;
        QString size;
    };
    static CategoryRow categoryRow(const Category &category);

    // A file row: name (shortened, whole in the tool tip), path of the URL
    // (shortened), size, date, and whether the file is switched off.
    struct FileRow {
        QString name;
        QString toolTip;
        QString path;
        QString size;
        QString date;
        int isHiddenOrShow = 1; // 0: switched off
    };
    static FileRow fileRow(const FolderInfo &record);

    // 0 when the folder holding the file (from the URL's text) has
    // " Display" in its name, 1 otherwise.
    static int isHiddenOrShow(const QUrl &url);
    static QString dateText(const QDateTime &date);
};
