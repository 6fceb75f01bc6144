/*
 * Keeps a list of makers under storyboard and scene names and turns a name into a loaded object.
 * Registering adds or replaces an entry; instantiate() finds the entry, runs its maker and loads
 * the window or view, and the typed functions then check the kind of the result. Nibs share the
 * list under an empty storyboard name, so loadNib() takes the same path.
 */
#include "ui/shell/SceneFactory.h"

#include "core/OrderlyStop.h"
#include "ui/shell/ViewController.h"
#include "ui/shell/WindowController.h"

namespace {

// Being local to the function, the list is built on first use, whatever the order of static
// initialisation.
QList<SceneFactory::Scene> &registry()
{
    static QList<SceneFactory::Scene> scenes;
    return scenes;
}

// The result points into the registry, so it must not be kept across a registration, which may
// move the entries.
const SceneFactory::Scene *find(const QString &storyboard, const QString &scene)
{
    for (const auto &s : registry())
        if (s.storyboard == storyboard && s.scene == scene)
            return &s;
    return nullptr;
}

QString describe(const QString &storyboard, const QString &scene)
{
    return storyboard.isEmpty() ? QStringLiteral("the nib \"%1\"").arg(scene)
                                : QStringLiteral("the scene \"%1\" of the storyboard \"%2\"").arg(scene, storyboard);
}

} // namespace

void SceneFactory::registerScene(const QString &storyboard, const QString &scene, Maker make, TourPreparation tour)
{
    for (auto &s : registry()) {
        if (s.storyboard == storyboard && s.scene == scene) {
            // The entry keeps its place in the list. Both parts are replaced, so registering again
            // without a tour drops the earlier one.
            s.make = std::move(make);
            s.tour = std::move(tour);
            return;
        }
    }
    registry().append({storyboard, scene, std::move(make), std::move(tour)});
}

void SceneFactory::registerNib(const QString &nibName, Maker make, TourPreparation tour)
{
    registerScene(QString(), nibName, std::move(make), std::move(tour));
}

bool SceneFactory::contains(const QString &storyboard, const QString &scene)
{
    return find(storyboard, scene) != nullptr;
}

QList<SceneFactory::Scene> SceneFactory::scenes()
{
    return registry();
}

QObject *SceneFactory::instantiate(const QString &storyboard, const QString &scene)
{
    const Scene *s = find(storyboard, scene);
    if (!s || !s->make)
        zentidy::orderlyStop(QStringLiteral("the application has no %1").arg(describe(storyboard, scene)));
    QObject *made = s->make();
    if (!made)
        zentidy::orderlyStop(QStringLiteral("%1 could not be made").arg(describe(storyboard, scene)));
    // Loading waits until the maker has returned, so the virtual load functions run on a fully
    // constructed object. An object of another kind is returned as it is.
    if (auto *window = qobject_cast<WindowController *>(made))
        window->loadWindowIfNeeded();
    else if (auto *view = qobject_cast<ViewController *>(made))
        view->loadViewIfNeeded();
    return made;
}

namespace {

template <typename Kind>
Kind *instantiateAs(const QString &storyboard, const QString &scene, const char *kind)
{
    QObject *made = SceneFactory::instantiate(storyboard, scene);
    // The cast also accepts subclasses, so a RootMainWindowController passes as a
    // WindowController.
    auto *typed = qobject_cast<Kind *>(made);
    if (!typed) {
        delete made;
        zentidy::orderlyStop(QStringLiteral("%1 is not a %2").arg(describe(storyboard, scene), QLatin1String(kind)));
    }
    return typed;
}

} // namespace

WindowController *SceneFactory::instantiateWindowController(const QString &storyboard, const QString &scene)
{
    return instantiateAs<WindowController>(storyboard, scene, "window controller");
}

ViewController *SceneFactory::instantiateViewController(const QString &storyboard, const QString &scene)
{
    return instantiateAs<ViewController>(storyboard, scene, "view controller");
}

ViewController *SceneFactory::loadNib(const QString &nibName)
{
    return instantiateViewController(QString(), nibName);
}

void SceneFactory::clearForTesting()
{
    registry().clear();
}
