#pragma once

#include "privileged/HelperProtocol.h"
#include "ui/maintenance/panes/MaintenancePane.h"

#include <QStringList>

#include <memory>

class DeleteFilesProgressProtocol;
class QLabel;

// The DNS pane: recommendations, the date of the last flush, and the flush
// itself, which the helper carries out (`dns`, module index -1).
class MaintenanceDNSViewController : public MaintenancePane
{
    Q_OBJECT
public:
    explicit MaintenanceDNSViewController(QWidget *parent = nullptr);
    ~MaintenanceDNSViewController() override;

    // The user default holding the date of the last successful flush.
    static QString dateKey() { return QStringLiteral("Zentidy Clean DNS Date"); }
    static const QStringList &featureInfo();

    // Asks the helper to flush the resolver cache.
    void flushDNSAction(QObject *sender);
    // The helper's answer, on the main thread.
    // `reason`: why a flush failed, as the helper says it (may be empty).
    void finished(bool result, const QString &reason = QString());
    void setView() override;

    // The receiver the helper's replies go to while this pane lives.
    std::shared_ptr<DeleteFilesProgressProtocol> receiver() const { return m_receiver; }

    QLabel *featureTextField = nullptr;
    QWidget *cleanInfoCustomView = nullptr;
    QWidget *featureInfoCustomView = nullptr;

signals:
    // The workspace's status text after a flush ("Refresh DNS is complete!"
    // or "Refresh DNS is Failed!", looked up).
    void DNSupdateCleanSizeText(const QString &desc);

protected:
    void loadView() override;
    void layoutPane() override;

private:
    std::shared_ptr<DeleteFilesProgressProtocol> m_receiver;
};
