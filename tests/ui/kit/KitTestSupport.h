#pragma once

#include "ui/kit/UIUtil.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace kittest {

// The built bundle (the configured edition's theme lists and the images)
// as the main bundle, in light mode, for one test.
class BuiltBundle
{
public:
    BuiltBundle();
    ~BuiltBundle();
};

// A bundle of its own under a temporary folder, edition "Test", whose
// theme lists the test writes; the main bundle while it lives.
class ThemeBundle
{
public:
    ThemeBundle();
    ~ThemeBundle();
    void writeTheme(const QString &mode, const QVariantMap &entries);
    void removeTheme(const QString &mode);
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
};

// Answers every alert with `answer` (the index of the pressed button, or
// the alert's Return-key button when negative) and keeps what was asked.
class AlertRecorder
{
public:
    explicit AlertRecorder(int answer = 0);
    ~AlertRecorder();
    QList<UIUtil::Alert> alerts;
    int answer;
};

QVariantMap rgb(int red, int green, int blue);
QVariantMap rgba(int red, int green, int blue, double alpha);

} // namespace kittest
