#include "platform/UpdateChecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

#include <memory>

namespace {

UpdateChecker::Result failure(const QString &error)
{
    UpdateChecker::Result r;
    r.status = UpdateChecker::Result::Status::Failed;
    r.error = error;
    return r;
}

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

UpdateChecker::UpdateChecker(QObject *parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

UpdateChecker::~UpdateChecker() = default;

UpdateChecker::Result UpdateChecker::evaluate(const QByteArray &document, const QString &currentVersion)
{
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
    if (parseError.error != QJsonParseError::NoError || !json.isObject())
        return failure(QStringLiteral("The version document is not readable."));
    const QJsonObject object = json.object();
    const QString latest = object.value(QStringLiteral("version")).toString();
    const QVersionNumber latestNumber = QVersionNumber::fromString(latest);
    const QVersionNumber currentNumber = QVersionNumber::fromString(currentVersion);
    if (latest.isEmpty() || latestNumber.isNull())
        return failure(QStringLiteral("The version document names no version."));
    if (currentNumber.isNull())
        return failure(QStringLiteral("The running version is unknown."));

    Result r;
    r.latestVersion = latest;
    if (QVersionNumber::compare(latestNumber, currentNumber) > 0) {
        r.status = Result::Status::UpdateAvailable;
        const QUrl download(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        if (isHttp(download))
            r.downloadURL = download;
    } else {
        r.status = Result::Status::UpToDate;
    }
    return r;
}

void UpdateChecker::check(const QUrl &document, const QString &currentVersion, Completion completion)
{
    if (!isHttp(document)) {
        completion(failure(QStringLiteral("No update address is set for this edition.")));
        return;
    }
    QNetworkRequest request(document);
    request.setTransferTimeout(m_timeoutMs);
    // Redirects may not leave https for http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);

    auto done = std::make_shared<bool>(false);
    auto finish = [done, completion](const Result &r) {
        if (*done)
            return;
        *done = true;
        completion(r);
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, finish](qint64 received, qint64) {
        if (received > kMaxDocumentBytes) {
            finish(failure(QStringLiteral("The version document is too large.")));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, finish, currentVersion] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finish(failure(reply->errorString()));
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            finish(failure(QStringLiteral("The update server answered %1.").arg(status)));
            return;
        }
        const QByteArray body = reply->read(kMaxDocumentBytes + 1);
        if (body.size() > kMaxDocumentBytes) {
            finish(failure(QStringLiteral("The version document is too large.")));
            return;
        }
        finish(evaluate(body, currentVersion));
    });
}
