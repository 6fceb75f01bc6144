#pragma once

#include "ui/kit/MyUI.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// The theme store: colours, gradients and fonts by key from the edition's
// "<File Name><Light|Dark>UI.plist", for the current colour model. Read at
// every look-up; a missing list or key stops the program.
class UIInfo
{
public:
    UIInfo() = delete;

    // "Light" or "Dark". The first value comes from the appearance source
    // (the main window) when one is set, else "Light".
    static QString colorModel();
    static void setColorModel(const QString &model);

    static QMap<QString, MyUI> AllUIs();
    static MyUI nsMyUI(const QString &key);
    static QColor nsColor(const QString &key);
    static QList<QColor> nsGradualColor(const QString &key);

    // The effective appearance name of the window that decides the first
    // colour model, or none when there is no such window.
    static void setAppearanceSource(std::function<std::optional<QString>()> source);
    // Tests: forget the colour model so the next read computes it again.
    static void resetForTesting();
};
