/*
 * Looks up theme colours, gradients and fonts by key in a property list from the application
 * bundle, chosen by the current light or dark mode. An accessor goes through nsMyUI to AllUIs,
 * which converts every entry of the list, so one bad entry stops the program whichever key was
 * asked for. The mode is worked out at its first use and then kept, so appearance sources must be
 * registered before any look-up.
 */
#include "ui/kit/UIInfo.h"

#include "core/AppModuleService.h"
#include "core/Bundle.h"
#include "core/OrderlyStop.h"
#include "core/PropertyList.h"
#include "ui/kit/ThemeFont.h"

#include <QFile>

#include <sys/stat.h>

#include <cmath>

namespace {

// Empty until colorModel works it out or setColorModel sets it. Once it holds a value, the sources
// below are no longer asked.
std::optional<QString> g_colorModel;
UIInfo::AppearanceSource g_mainSource;
UIInfo::AppearanceSource g_extractionSource;

const QString kDarkAqua = QStringLiteral("NSAppearanceNameDarkAqua");

// The converted list of the file read last. Reading and converting a list
// costs milliseconds and screens look keys up while they paint, so a list
// is read again only when another file is asked for or the file changed:
// every look-up still sees the list as it is on disk for the current mode.
struct ReadList {
    // An empty path means nothing has been read; AllUIs stops on an empty path, so it can't match
    // by accident.
    QString path;
    qint64 modifiedNs = -1;
    qint64 size = -1;
    QMap<QString, MyUI> entries;
};
ReadList g_readList;

QString listName()
{
    // The mode is part of the name, "Dark" giving a name that ends in "DarkUI", so a change of
    // mode leads to another path and a fresh read.
    return AppModuleService::fileName() + UIInfo::colorModel() + QStringLiteral("UI");
}

// Callers go on to use the value they have just checked, so this must not return.
[[noreturn]] void stop(const QString &what)
{
    zentidy::orderlyStop(QStringLiteral("theme list %1.plist: %2").arg(listName(), what));
}

// A number field of an entry. Whole-number fields take integers and reals
// with no fraction (the list's writer may store 200 as 200.0); anything
// else of the wrong kind is a fault.
bool readNumber(const QVariantMap &entry, const QString &field, bool whole, double fallback, double *out,
                QString *error, const QString &key)
{
    // A missing field is no fault: it takes the fallback, and only a present field of the wrong
    // kind fails.
    const auto it = entry.constFind(field);
    if (it == entry.constEnd()) {
        *out = fallback;
        return true;
    }
    const int type = it->typeId();
    if (type == QMetaType::LongLong || type == QMetaType::Int) {
        *out = double(it->toLongLong());
        return true;
    }
    if (type == QMetaType::Double) {
        const double v = it->toDouble();
        // With `whole`, 200.0 passes and 200.5 does not. Infinity equals its own floor, so it
        // takes isfinite to refuse it.
        if (!whole || (std::isfinite(v) && v == std::floor(v))) {
            *out = v;
            return true;
        }
    }
    *error = QStringLiteral("\"%1\" of \"%2\" is not a %3")
                 .arg(field, key, whole ? QStringLiteral("whole number") : QStringLiteral("number"));
    return false;
}

} // namespace

QString UIInfo::modelForAppearance(const QString &appearanceName)
{
    // An empty name, which is also what no answer from either source becomes, gives "Light".
    return appearanceName.contains(kDarkAqua) ? QStringLiteral("Dark") : QStringLiteral("Light");
}

QString UIInfo::colorModel()
{
    if (!g_colorModel) {
        // The main window decides when its controller is registered, even
        // without a window; the extraction window only when it is not.
        std::optional<QString> name = g_mainSource ? g_mainSource() : std::nullopt;
        // An empty string still counts as the main window's answer; only nullopt passes the
        // question on.
        if (!name && g_extractionSource)
            name = g_extractionSource();
        g_colorModel = modelForAppearance(name.value_or(QString()));
    }
    return *g_colorModel;
}

void UIInfo::setColorModel(const QString &model)
{
    // Taken unchecked: a model with no list in the bundle stops the program at the next look-up.
    g_colorModel = model;
}

void UIInfo::setAppearanceSource(AppearanceSource mainWindow)
{
    g_mainSource = std::move(mainWindow);
}

void UIInfo::setExtractionAppearanceSource(AppearanceSource extractionWindow)
{
    g_extractionSource = std::move(extractionWindow);
}

std::optional<MyUI> UIInfo::convert(const QString &key, const QVariant &value, QString *error)
{
    if (value.typeId() != QMetaType::QVariantMap) {
        *error = QStringLiteral("the entry \"%1\" is not a dictionary").arg(key);
        return std::nullopt;
    }
    const QVariantMap entry = value.toMap();
    MyUI ui;
    const auto number = [&](const char *field, bool whole, double fallback, double *out) {
        return readNumber(entry, QLatin1String(field), whole, fallback, out, error, key);
    };
    // The words of the key choose the fields, each test on its own.
    if (key.contains(QLatin1String("color")) || key.contains(QLatin1String("font"))) {
        // The first bad field ends the chain, so `error` names that one. Without "alpha" the
        // colour is opaque.
        if (!number("red", true, 0, &ui.red) || !number("green", true, 0, &ui.green)
            || !number("blue", true, 0, &ui.blue) || !number("alpha", false, 1.0, &ui.alpha))
            return std::nullopt;
    }
    if (key.contains(QLatin1String("font"))) {
        const auto name = entry.constFind(QStringLiteral("name"));
        if (name == entry.constEnd()) {
            ui.name = QStringLiteral("Times-Roman");
        } else if (name->typeId() == QMetaType::QString) {
            ui.name = name->toString();
        } else {
            *error = QStringLiteral("\"name\" of \"%1\" is not a text").arg(key);
            return std::nullopt;
        }
        // readNumber writes a double; the whole-number test means the cast to int below drops no
        // fraction.
        double weight = 12;
        if (!number("size", false, 12.0, &ui.size) || !number("weight", true, 12, &weight))
            return std::nullopt;
        ui.weight = int(weight);
    }
    if (key.contains(QLatin1String("button"))) {
        // Unlike "alpha" above, a missing "balpha" is 0, fully transparent.
        if (!number("bred", true, 0, &ui.bred) || !number("bgreen", true, 0, &ui.bgreen)
            || !number("bblue", true, 0, &ui.bblue) || !number("balpha", false, 0, &ui.balpha))
            return std::nullopt;
    }
    if (key.contains(QLatin1String("gradual"))) {
        const QVariant colors = entry.value(QStringLiteral("colors"));
        // "colors" that is not an array counts as absent; so do its
        // elements that are not dictionaries.
        if (colors.typeId() == QMetaType::QVariantList) {
            for (const QVariant &element : colors.toList()) {
                if (element.typeId() != QMetaType::QVariantMap)
                    continue;
                const QVariantMap stop = element.toMap();
                MyUI::Stop s{};
                const char *fields[] = {"red", "green", "blue", "alpha"};
                for (int i = 0; i < 4; ++i) {
                    // All four are read as whole numbers, alpha too: 1 or 1.0 passes, 0.5 fails
                    // the entire entry, and a missing alpha is 0.
                    if (!readNumber(stop, QLatin1String(fields[i]), true, 0, &s[size_t(i)], error, key))
                        return std::nullopt;
                }
                ui.gradual.append(s);
            }
        }
    }
    return ui;
}

QMap<QString, MyUI> UIInfo::AllUIs()
{
    const QString name = listName();
    const QString path = Bundle::main().pathForResource(name, QStringLiteral("plist"));
    if (path.isEmpty())
        zentidy::orderlyStop(QStringLiteral("the application bundle has no theme list \"%1.plist\"").arg(name));
    struct stat st {};
    // The stamp is taken before the read, so a file that changes in between mismatches at the next
    // look-up and is read again.
    const bool known = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    const qint64 modifiedNs = known ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
    const qint64 size = known ? qint64(st.st_size) : -1;
    // Without `known`, two failed stats would match as -1 and -1 and keep an old list. Returning
    // the map is cheap, as QMap shares its data until one copy is changed.
    if (known && g_readList.path == path && g_readList.modifiedNs == modifiedNs && g_readList.size == size)
        return g_readList.entries;
    const auto root = PropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        stop(QStringLiteral("not a property-list dictionary"));
    QMap<QString, MyUI> all;
    const QVariantMap map = root->toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString error;
        const auto ui = convert(it.key(), it.value(), &error);
        if (!ui)
            stop(error);
        all.insert(it.key(), *ui);
    }
    g_readList = ReadList{path, modifiedNs, size, all};
    return all;
}

MyUI UIInfo::nsMyUI(const QString &key)
{
    // The local copy keeps the map alive while `it` points into it.
    const auto all = AllUIs();
    const auto it = all.constFind(key);
    if (it == all.constEnd())
        stop(QStringLiteral("no entry \"%1\"").arg(key));
    return it.value();
}

QColor UIInfo::nsColor(const QString &key)
{
    return nsMyUI(key).color();
}

QColor UIInfo::nsFontColor(const QString &key)
{
    return nsColor(key);
}

QList<QColor> UIInfo::nsGradualColor(const QString &key)
{
    return nsMyUI(key).gradualColors();
}

QFont UIInfo::nsFont(const QString &key)
{
    const MyUI ui = nsMyUI(key);
    // Checked first because Qt quietly substitutes another font for a missing one. The
    // "Times-Roman" fallback from convert has to pass as well.
    if (!themefont::isInstalled(ui.name))
        stop(QStringLiteral("the font \"%1\" of \"%2\" is not installed").arg(ui.name, key));
    return themefont::make(ui.name, ui.size);
}

void UIInfo::resetForTesting()
{
    // Dropping the sources too means the next look-up gets "Light" unless a test sets a model or
    // source first.
    g_colorModel.reset();
    g_readList = ReadList{};
    g_mainSource = nullptr;
    g_extractionSource = nullptr;
}
