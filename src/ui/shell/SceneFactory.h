#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class ViewController;
class WindowController;

// The storyboards and nibs: every scene is made by code, registered under
// its storyboard and scene names (a nib under its own name, with an empty
// storyboard). A later registration of the same names replaces the earlier
// one. Asking for a scene that is not registered, or of the wrong kind,
// stops the program, as a missing resource of the bundle would.
class SceneFactory
{
public:
    SceneFactory() = delete;

    using Maker = std::function<QObject *()>;
    // Fills a made scene with the fixture data of the screenshot tour.
    using TourPreparation = std::function<void(QObject *scene)>;

    struct Scene {
        QString storyboard;
        QString scene;
        Maker make;
        TourPreparation tour;
    };

    static void registerScene(const QString &storyboard, const QString &scene, Maker make, TourPreparation tour = {});
    static void registerNib(const QString &nibName, Maker make, TourPreparation tour = {});
    static bool contains(const QString &storyboard, const QString &scene);
    static QList<Scene> scenes();

    // A new instance; a window controller comes with its window loaded, a
    // screen with its view loaded. The caller owns it.
    static QObject *instantiate(const QString &storyboard, const QString &scene);
    static WindowController *instantiateWindowController(const QString &storyboard, const QString &scene);
    static ViewController *instantiateViewController(const QString &storyboard, const QString &scene);
    static ViewController *loadNib(const QString &nibName);

    static void clearForTesting();
};
