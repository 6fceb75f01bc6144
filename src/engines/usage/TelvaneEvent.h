#pragma once

#include <QString>

// The names of the usage events and the builders of their titles.
class TelvaneEvent
{
public:
    TelvaneEvent() = delete;

    static const QString menuButton;
    static const QString scanButton;
    static const QString reviewButton;
    static const QString rescanButton;
    static const QString backButton;
    static const QString cleanButton;
    static const QString categoryButton;
    static const QString changePathButton;
    static const QString languageButton;
    static const QString searchButton;

    static QString getMenuButtonName(const QString &title);
    static QString getCleanButtonName(const QString &title);
    static QString getBackButtonName(const QString &title);
    static QString getScanButtonName(const QString &title);
    static QString getReScanButtonName(const QString &title);
    // From the first-generation module list; `module` and `cateIndex` must
    // address an existing module and category.
    static QString getReviewButtonName(qint64 module);
    static QString getCategoryScanButtonName(qint64 module, qint64 cateIndex);
    static QString getChangePathButtonName(qint64 module);
    // The language menu's title followed by the change-path suffix.
    static QString getLanguageButtonName(const QString &language);
    static QString getSearchButtonName(qint64 module);
};
