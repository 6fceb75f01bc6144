#pragma once

#include "support/TestBundle.h"
#include "ui/kit/UIUtil.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace kittest {

// A test bundle made the main bundle (the built bundle's resources under a
// temporary folder), with the user's defaults under a temporary folder too
// (the language service stores its choice there) and English as the
// preferred language.
class KitBundle
{
public:
    KitBundle();
    ~KitBundle();

protected:
    testsupport::TestBundle m_bundle;
    QTemporaryDir m_defaults;
};

// The configured edition's theme lists and images, in light mode.
class BuiltBundle : public KitBundle
{
public:
    BuiltBundle();
};

// A bundle of its own under a temporary folder, edition "Test", whose
// theme lists the test writes; the main bundle while it lives.
class ThemeBundle : public KitBundle
{
public:
    ThemeBundle();
    void writeTheme(const QString &mode, const QVariantMap &entries);
    void removeTheme(const QString &mode);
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

// The pointer entering and leaving a widget.
void enter(QWidget &widget);
void leave(QWidget &widget);

QVariantMap rgb(int red, int green, int blue);
QVariantMap rgba(int red, int green, int blue, double alpha);

} // namespace kittest
