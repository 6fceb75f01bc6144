#include "ui/kit/UIInfo.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/OrderlyStop.h"
#include "core/PropertyList.h"

#include <optional>

namespace {

std::optional<QString> g_colorModel;
std::function<std::optional<QString>()> g_appearanceSource;

[[noreturn]] void badTheme(const QString &what)
{
    zentidy::orderlyStop(QStringLiteral("theme list %1%2UI: %3").arg(AppModuleService::fileName(),
                                                                        UIInfo::colorModel(), what));
}

double number(const QVariantMap &entry, const char *field, double fallback, const QString &key, bool whole)
{
    const auto it = entry.constFind(QLatin1String(field));
    if (it == entry.constEnd())
        return fallback;
    const int type = it->typeId();
    if (type == QMetaType::LongLong)
        return double(it->toLongLong());
    if (type == QMetaType::Double && !whole)
        return it->toDouble();
    badTheme(QStringLiteral("\"%1\" of \"%2\" is not a %3").arg(QLatin1String(field), key,
                                                               whole ? QStringLiteral("whole number")
                                                                     : QStringLiteral("number")));
}

MyUI convert(const QString &key, const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        badTheme(QStringLiteral("the entry \"%1\" is not a dictionary").arg(key));
    const QVariantMap entry = value.toMap();
    MyUI ui;
    const bool color = key.contains(QLatin1String("color")) || key.contains(QLatin1String("font"));
    if (color) {
        ui.red = number(entry, "red", 0, key, true);
        ui.green = number(entry, "green", 0, key, true);
        ui.blue = number(entry, "blue", 0, key, true);
        ui.alpha = number(entry, "alpha", 1.0, key, false);
    }
    if (key.contains(QLatin1String("font"))) {
        const auto name = entry.constFind(QStringLiteral("name"));
        if (name == entry.constEnd())
            ui.name = QStringLiteral("Times-Roman");
        else if (name->typeId() == QMetaType::QString)
            ui.name = name->toString();
        else
            badTheme(QStringLiteral("\"name\" of \"%1\" is not a text").arg(key));
        ui.size = number(entry, "size", 12.0, key, false);
        ui.weight = int(number(entry, "weight", 12, key, true));
    }
    if (key.contains(QLatin1String("button"))) {
        ui.bred = number(entry, "bred", 0, key, true);
        ui.bgreen = number(entry, "bgreen", 0, key, true);
        ui.bblue = number(entry, "bblue", 0, key, true);
        ui.balpha = number(entry, "balpha", 0, key, false);
    }
    if (key.contains(QLatin1String("gradual"))) {
        const QVariant colors = entry.value(QStringLiteral("colors"));
        if (colors.typeId() == QMetaType::QVariantList) {
            for (const QVariant &stop : colors.toList()) {
                if (stop.typeId() != QMetaType::QVariantMap)
                    continue;
                const QVariantMap s = stop.toMap();
                ui.gradual.append({number(s, "red", 0, key, true), number(s, "green", 0, key, true),
                                   number(s, "blue", 0, key, true), number(s, "alpha", 0, key, true)});
            }
        }
    }
    return ui;
}

QColor toColor(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r / 255), float(g / 255), float(b / 255), float(a));
}

} // namespace

QString UIInfo::colorModel()
{
    if (!g_colorModel) {
        QString model = QStringLiteral("Light");
        if (g_appearanceSource) {
            const auto name = g_appearanceSource();
            if (name && name->contains(QLatin1String("NSAppearanceNameDarkAqua")))
                model = QStringLiteral("Dark");
        }
        g_colorModel = model;
    }
    return *g_colorModel;
}

void UIInfo::setColorModel(const QString &model)
{
    g_colorModel = model;
}

QMap<QString, MyUI> UIInfo::AllUIs()
{
    const QString name = AppModuleService::fileName() + colorModel() + QStringLiteral("UI");
    const QString path = Bundle::main().pathForResource(name, QStringLiteral("plist"));
    if (path.isEmpty())
        zentidy::orderlyStop(QStringLiteral("the application bundle has no theme list \"%1.plist\"").arg(name));
    const auto root = PropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        badTheme(QStringLiteral("not a property-list dictionary"));
    QMap<QString, MyUI> all;
    const QVariantMap map = root->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        all.insert(it.key(), convert(it.key(), it.value()));
    return all;
}

MyUI UIInfo::nsMyUI(const QString &key)
{
    const auto all = AllUIs();
    const auto it = all.constFind(key);
    if (it == all.constEnd())
        badTheme(QStringLiteral("no entry \"%1\"").arg(key));
    return it.value();
}

QColor UIInfo::nsColor(const QString &key)
{
    return nsMyUI(key).color();
}

QList<QColor> UIInfo::nsGradualColor(const QString &key)
{
    QList<QColor> colors;
    for (const auto &stop : nsMyUI(key).gradual)
        colors << toColor(stop[0], stop[1], stop[2], stop[3]);
    return colors;
}

void UIInfo::setAppearanceSource(std::function<std::optional<QString>()> source)
{
    g_appearanceSource = std::move(source);
}

void UIInfo::resetForTesting()
{
    g_colorModel.reset();
}
