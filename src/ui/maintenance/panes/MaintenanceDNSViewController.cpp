/*
 * Runs a DNS cache flush through the helper and shows how it went. flushDNSAction hands the pane's
 * receiver to HelperOperations; the reply reaches that receiver, which settles on a reason text
 * and queues a call to finished() on the pane. A success is dated in the user defaults and setView
 * reads the date back, so the stored value links the two. layoutPane must have sized the
 * containers before setView fills them, because the rows take their sizes from them.
 */
#include "ui/maintenance/panes/MaintenanceDNSViewController.h"

#include "core/SwitchLanguageService.h"
#include "core/UserDefaults.h"
#include "engines/operations/HelperOperations.h"
#include "privileged/DeleteFilesProgressProtocol.h"
#include "ui/kit/NamedViews.h"
#include "ui/kit/UIUtil.h"
#include "ui/maintenance/panes/PaneSupport.h"

#include <QDateTime>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>

using namespace PaneSupport;

namespace {

// Replies come on the connection's thread; the pane hears them on the main
// thread, and not at all once it is gone.
class DNSReceiver final : public DeleteFilesProgressProtocol
{
public:
    explicit DNSReceiver(MaintenanceDNSViewController *pane) : m_pane(pane) {}
    void installFailWithError(const QString &, qint64) override
    {
        tell(false,
             QStringLiteral("The DNS cache was not flushed: the helper tool is not installed (its installation "
                            "was refused or failed)."));
    }
    void processedWithUrl(const QString &, qint64, qint64) override {}
    // A success carries no reason, whatever rows came with it, and firstKey() is asked only when
    // there is a row, since an empty map has no first key. For example, false with the first key "
    // timed out " gives "timed out".
    void finishedWithResult(bool result, const Folders &folders, qint64) override
    {
        // A failure the helper explains has one row naming why; a refusal or
        // a request that got no answer has none.
        QString reason = result || folders.isEmpty() ? QString() : folders.firstKey().trimmed();
        // This also catches a row whose key is blank, as trimming leaves nothing of it, so each
        // failure sent on from here has a text to show.
        if (!result && reason.isEmpty())
            reason = QStringLiteral("The DNS cache was not flushed: you are not authorized, or the helper tool is "
                                    "not answering.");
        tell(result, reason);
    }

private:
    void tell(bool result, const QString &reason)
    {
        // The closure below captures this copy and not the receiver, so it does not need the
        // receiver to exist when it runs.
        QPointer<MaintenanceDNSViewController> pane = m_pane;
        if (!pane)
            return;
        // Queued delivery runs the closure from the pane's own event loop, so the replying thread
        // does not wait for the dialog that finished() opens.
        QMetaObject::invokeMethod(
            pane,
            [pane, result, reason] {
                // Tested again because the pane can be destroyed between the posting and the run.
                if (pane)
                    pane->finished(result, reason);
            },
            Qt::QueuedConnection);
    }

    // The pane holds the receiver through a shared pointer, and another holder can keep it alive
    // longer, so this link must not own the pane and has to turn null with it.
    QPointer<MaintenanceDNSViewController> m_pane;
};

QString tr_(const QString &key)
{
    return SwitchLanguageService::getLocalString(key);
}

} // namespace

MaintenanceDNSViewController::MaintenanceDNSViewController(QWidget *parent)
    : MaintenancePane(parent), m_receiver(std::make_shared<DNSReceiver>(this))
{
    setObjectName(QStringLiteral("MaintenanceDNSViewController"));
}

MaintenanceDNSViewController::~MaintenanceDNSViewController() = default;

const QStringList &MaintenanceDNSViewController::featureInfo()
{
    // The first key starts with a lower-case L, as the tables spell it.
    static const QStringList keys{QStringLiteral("(1) lnability to connect to some websites."),
                                  QStringLiteral("(2) Network slows down randomly."),
                                  QStringLiteral("(3) Use if any of the related issues occur.")};
    return keys;
}

// No result is read here; the outcome comes back through finished().
void MaintenanceDNSViewController::flushDNSAction(QObject *)
{
    HelperOperations::flushDNS(m_receiver);
}

void MaintenanceDNSViewController::finished(bool result, const QString &reason)
{
    if (result) {
        // Stored before setView() below, which reads it for the last-flush line. A failed flush
        // leaves the earlier date in place.
        UserDefaults::standard()->setValue(dateKey(), QDateTime::currentDateTime());
        UIUtil::dialogAlert(tr_(QStringLiteral("Clean Successfully")), QString());
        setView();
        emit DNSupdateCleanSizeText(tr_(QStringLiteral("Refresh DNS is complete!")));
    } else {
        UIUtil::dialogAlert(tr_(QStringLiteral("Clean Error")), reason.isEmpty() ? QString() : tr_(reason));
        emit DNSupdateCleanSizeText(tr_(QStringLiteral("Refresh DNS is Failed!")));
    }
}

void MaintenanceDNSViewController::loadView()
{
    makeHeading();
    featureTextField = namedviews::make<QLabel>(this, "featureTextField");
    featureInfoCustomView = namedviews::make<QWidget>(this, "featureInfoCustomView");
    cleanInfoCustomView = namedviews::make<QWidget>(this, "cleanInfoCustomView");
    layoutPane();
}

void MaintenanceDNSViewController::layoutPane()
{
    const int w = layoutHeading();
    featureTextField->setGeometry(40, 116, w, 24);
    // Room for the three rows that setView places 28 apart: 3 * 28 = 84, so the block ends at 228,
    // above the last-flush line at 250.
    featureInfoCustomView->setGeometry(40, 144, w, 3 * 28);
    cleanInfoCustomView->setGeometry(40, 250, qMin(w, 400), 40);
}

void MaintenanceDNSViewController::setView()
{
    setText(titleTextField, QStringLiteral("Flush DNS Cache"), QStringLiteral("maintanence_dns_title_category_font"));
    setText(featureTextField, QStringLiteral("Recommendations:"),
            QStringLiteral("maintanence_dns_title_category_font1"));
    const int index = categoryIndex(this, 9);
    setText(descTextField, categoryDescription(this, index), QStringLiteral("maintanence_dns_desc_category_font"));

    // setView runs again on each appearance, resize and successful flush; without this the new
    // labels would pile up on the old ones.
    removeSubviews(featureInfoCustomView);
    removeSubviews(cleanInfoCustomView);
    const int width = featureInfoCustomView->width();
    for (int i = 0; i < featureInfo().size(); ++i) {
        QLabel *line = textField(featureInfoCustomView, featureInfo().at(i),
                                 QStringLiteral("maintanence_dns_desc_category_font1"));
        line->setGeometry(0, i * 28, width, 28);
    }

    // Half the height less 15 centres a 30-high label: with the 40 that layoutPane gives, it spans
    // 5 to 35.
    const int h = cleanInfoCustomView->height();
    QLabel *label = textField(cleanInfoCustomView, QString(), QStringLiteral("maintanence_dns_desc_category_font2"));
    // The text is looked up before the colon is added and then set with lookUp off, because the
    // joined text is not a key.
    setText(label, tr_(QStringLiteral("Last Clear Data")) + QLatin1Char(':'),
            QStringLiteral("maintanence_dns_desc_category_font2"), false);
    label->setObjectName(QStringLiteral("lastFlushLabel"));
    label->setGeometry(0, h / 2 - 15, 120, 30);

    QString when = tr_(QStringLiteral("No cleanup history"));
    const QVariant stored = UserDefaults::standard()->value(dateKey());
    // A missing value, another type or an invalid date keeps the "No cleanup history" text.
    if (stored.typeId() == QMetaType::QDateTime && stored.toDateTime().isValid())
        when = stored.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QLabel *value = textField(cleanInfoCustomView, QString(), QStringLiteral("maintanence_dns_desc_category_font3"));
    setText(value, when, QStringLiteral("maintanence_dns_desc_category_font3"), false);
    value->setObjectName(QStringLiteral("lastFlushValue"));
    value->setGeometry(120, h / 2 - 15, cleanInfoCustomView->width(), 30);

    setBackground(this, QLatin1String(kPaneBackground));
}
