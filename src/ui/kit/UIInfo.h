#pragma once

#include "ui/kit/MyUI.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// The theme store: colours, gradients and fonts by key from the edition's
// "<File Name><Light|Dark>UI.plist". Each look-up reads the list of the
// current mode, so a change of mode shows at the next look-up. A missing
// list, a malformed entry or a missing key stops the program: the lists
// belong to the bundle, so a defect there is a defect of the build.
class UIInfo
{
public:
    UIInfo() = delete;

    // "Light" or "Dark", one value for the whole application. Its first
    // value comes from the main window's appearance, else from the
    // extraction window's, else "Light"; afterwards the observing window
    // controllers write it.
    static QString colorModel();
    static void setColorModel(const QString &model);

    // Where the first mode comes from. A source gives the effective
    // appearance name of its window ("NSAppearanceNameDarkAqua" ...):
    // nothing when its window controller is not registered, an empty name
    // when the controller has no window.
    using AppearanceSource = std::function<std::optional<QString>()>;
    static void setAppearanceSource(AppearanceSource mainWindow);
    static void setExtractionAppearanceSource(AppearanceSource extractionWindow);
    // "Dark" when the appearance name contains "NSAppearanceNameDarkAqua".
    static QString modelForAppearance(const QString &appearanceName);

    // The whole list of the current mode; a key it lacks is left to the caller.
    static QMap<QString, MyUI> AllUIs();
    static MyUI nsMyUI(const QString &key);
    static QColor nsColor(const QString &key);
    static QColor nsFontColor(const QString &key);
    static QList<QColor> nsGradualColor(const QString &key);
    // The installed font of the entry; a font that is not installed stops.
    static QFont nsFont(const QString &key);

    // The entry conversion of one key's dictionary; on a fault returns
    // nothing and sets `error`.
    static std::optional<MyUI> convert(const QString &key, const QVariant &value, QString *error);

    // Tests: forget the mode and the sources.
    static void resetForTesting();
};
