#pragma once

#include <QMap>
#include <QString>

// The edition settings: web addresses, the product name and replacements of
// interface texts, from the bundle resource "<File Name>Setting.plist".
// Read anew at every look-up; a key without a text entry stands for itself.
class SettingInfo
{
public:
    SettingInfo() = delete;

    // Entries whose value is not a text are left out. A missing or unreadable
    // resource stops the program.
    static QMap<QString, QString> AllSettings();
    static QString valueOf(const QString &key);
};
