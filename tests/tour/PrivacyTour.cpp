/*
 * Registers the privacy tool's scenes on made-up browser traces. Flat rows become a tree of
 * browser, kind and trace, with sizes and tick states worked out from the bottom up. That tree
 * replaces the categories in a copy of the "Privacy" feature, which is handed to the window while
 * the shared scan status is set to ended. The results scenes then queue one more step that moves
 * the window to the detail page and opens its first row.
 */
#include "tour/PrivacyTour.h"

#include "core/Modules.h"
#include "core/Service.h"
#include "engines/privacy/PrivacyInfos.h"
#include "ui/kit/OutlineView.h"
#include "ui/privacy/PrivateDetailViewController.h"
#include "ui/shell/SceneFactory.h"
#include "ui/toolkit/ToolKitBottomViewTabViewController.h"
#include "ui/toolkit/ToolKitMainWindowController.h"
#include "ui/toolkit/ToolKitRootViewController.h"
#include "ui/toolkit/ToolKitScenes.h"

#include <QPointer>
#include <QTimer>

namespace privacytour {

namespace {

// One row of fixture data, turned into a record by browser().
struct Trace {
    // Has to equal a group's title exactly; a row that matches no group is left out without a
    // word.
    const char *kind;
    const char *title;
    qint64 size;
    // 1 for ticked, 0 for not; the states of the kind and the browser are derived from these.
    int state;
    // Rows that leave this out, such as the cookies, get the plain file kind.
    DetailKind detailKind = DetailKind::PrivacyFile;
};

// One browser's traces, laid into the eight kinds the scan lists.
CategoryInfo browser(const QString &title, const QString &image, const QList<Trace> &traces)
{
    CategoryInfo category = PrivacyInfos::categorySkeleton(title, image, QString());
    // The groups are reached through references, so filling them changes the category's own
    // records; as_const keeps the loop from detaching the list.
    for (const DetailInfoRef &group : std::as_const(category.details)) {
        for (const Trace &t : traces) {
            if (group->title != QLatin1String(t.kind))
                continue;
            // findex is the number of children the group has so far, not the row's place in the
            // list: Chrome's first cookie is the sixth row, yet it gets 0 in an empty group.
            DetailInfo::Init init{.state = t.state,
                                  .findex = group->children.size(),
                                  .title = QString::fromUtf8(t.title),
                                  .size = t.size,
                                  .description = QString(),
                                  .childrenInfos = {}};
            init.kind = t.detailKind;
            // A downloaded file gets a file URL in the Downloads folder. For the other kinds the
            // title itself is read as the URL, also for "Downloads History" rows, which keep the
            // default kind.
            init.url = t.detailKind == DetailKind::PrivacyDownloadFile
                ? QUrl::fromLocalFile(QStringLiteral("/home/alex/Downloads/") + QString::fromUtf8(t.title))
                : QUrl(QString::fromUtf8(t.title));
            // init is moved from here, so the size below is taken from the row.
            group->children.append(DetailInfo::make(std::move(init)));
            group->size += t.size;
        }
        // A group without traces is set to 0 directly, without asking for a state worked out from
        // no children. Chrome's eleven rows add up to 2,646,528 bytes in the category.
        group->state = group->children.isEmpty() ? 0 : Modules::calculateParentState(group->children);
        category.size += group->size;
    }
    // Comes after the loop, because it reads the group states set there.
    category.state = Modules::calculateParentState(category.details);
    return category;
}

// Takes the feature by value, so the one in the module list keeps its own categories.
FeatureInfo withTraces(FeatureInfo feature, bool cookiesInUse)
{
    const DetailKind visit = DetailKind::PrivacyHistory;
    const DetailKind file = DetailKind::PrivacyDownloadFile;
    // Chrome mixes ticked and unticked rows and Firefox has none ticked, so the results show both
    // a partly chosen and an unchosen browser.
    QList<CategoryInfo> browsers{
        browser(QStringLiteral("Chrome"), QStringLiteral("chrome"),
                {{"Visit History", "https://news.ycombinator.com/", 512, 1, visit},
                 {"Visit History", "https://www.debian.org/releases/bookworm/", 512, 1, visit},
                 {"Visit History", "https://maps.example.org/lisbon", 512, 1, visit},
                 {"Downloads History", "debian-12.5.0-amd64-netinst.iso", 512, 0},
                 {"Downloaded Files", "statement-2024-03.pdf", 184'320, 0, file},
                 {"Cookies", ".github.com", 512, 1},
                 {"Cookies", ".wikipedia.org", 512, 1},
                 {"Cookies", ".ads.example.net", 512, 1},
                 {"Login History", "https://mail.example.org (alex)", 512, 0},
                 {"Auto Fill History", "email: alex@example.org", 512, 0},
                 {"HTML5 Local Storage", "https_www.youtube.com_0.localstorage", 2'457'600, 0}}),
        browser(QStringLiteral("Firefox"), QStringLiteral("firefox"),
                {{"Visit History", "https://developer.mozilla.org/en-US/docs/Web", 512, 0, visit},
                 {"Downloads History", "thunderbird-115.tar.bz2", 512, 0},
                 {"Cookies", ".mozilla.org", 512, 0},
                 {"Cookies", ".duckduckgo.com", 512, 0},
                 {"HTML5 Local Storage", "https+++app.example.com", 655'360, 0}}),
    };
    // Chrome held its history while the scan ran: that kind says so.
    PrivacyInfos::markHeldByBrowser(browsers[0], PrivacyInfos::BowserList::KeyWord);
    // A clean found Chrome's cookies held by another program: they stay,
    // and say so.
    if (cookiesInUse)
        for (const DetailInfoRef &group : std::as_const(browsers[0].details))
            if (group->title == QLatin1String("Cookies"))
                PrivacyInfos::markInUseAtErase(*group);
    // The finder is the browser's place in the list: Chrome 0, Firefox 1. It is set before the
    // list is copied into the feature, as the copy would not follow later changes.
    for (qsizetype i = 0; i < browsers.size(); ++i)
        browsers[i].finder = i;
    feature.categoryInfo = browsers;
    return feature;
}

// The window of the privacy tool after a scan found `feature`'s traces.
void prepare(QObject *scene, bool showResults, bool cookiesInUse = false)
{
    auto *window = qobject_cast<ToolKitMainWindowController *>(scene);
    const QList<ModuleInfoRef> modules = Modules::modelInfo();
    if (!window || modules.size() < 3)
        return;
    for (const FeatureInfo &f : modules[2]->featureInfo) {
        if (f.title != QLatin1String("Privacy"))
            continue;
        const FeatureInfo feature = withTraces(f, cookiesInUse);
        window->setFeatureInfo(feature);
        window->setModelInfo(modules[2]);
        // The status is kept per finder outside the window, so it has to be set for this feature's
        // finder.
        Service::ScanStatus::setValue(feature.finder, ScanState::end);
        if (!showResults)
            return;
        // Once shown, the window moves on to the results, as "View" does.
        QPointer<ToolKitMainWindowController> w(window);
        // Runs when the event loop next turns, after this function has returned. The window is the
        // timer's context, so nothing runs if it is gone by then.
        QTimer::singleShot(0, window, [w] {
            auto *root = w ? qobject_cast<ToolKitRootViewController *>(w->contentViewController()) : nullptr;
            auto *tabs =
                root ? qobject_cast<ToolKitBottomViewTabViewController *>(root->childViewController(1)) : nullptr;
            if (!tabs)
                return;
            // One index serves both the move and the fetching of the page, so the two cannot
            // differ.
            const int detail = ToolKitSuperViewController::ViewDictionary().value(QStringLiteral("PrivacyDetail"));
            root->viewStatus.insert(QStringLiteral("Privacy"), ToolKitSuperViewController::statusEnum::detail);
            tabs->transition(tabs->selectedTabViewItemIndex(), detail, TabViewController::Transition::SlideLeft);
            if (auto *screen = qobject_cast<PrivateDetailViewController *>(tabs->childViewController(detail))) {
                // The data is loaded first, since the row to expand has to be in the model.
                screen->initData();
                screen->detailOutlineView->expand(screen->detailOutlineView->model()->index(0, 0));
            }
        });
        return;
    }
}

} // namespace

// The scenes differ in two flags: whether to go on to the results, and whether Chrome's cookies
// are marked as in use.
void registerPrivacyTourScenes()
{
    const QString storyboard = QStringLiteral("PrivacyScreens");
    SceneFactory::registerScene(
        storyboard, QStringLiteral("PrivacyScanned"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepare(scene, false); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("PrivacyResults"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepare(scene, true); });
    SceneFactory::registerScene(
        storyboard, QStringLiteral("PrivacyCookiesInUseAtErase"),
        [] { return new ToolKitMainWindowController(makeToolKitWindowContent); },
        [](QObject *scene) { prepare(scene, true, true); });
}

} // namespace privacytour
