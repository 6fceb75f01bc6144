/*
 * Downloads a small JSON document and turns it into a verdict on whether a newer version exists.
 * check() starts the request and returns; signals from the reply then gather the body, and
 * evaluate() judges it once the reply has finished well. Size, silence and total time are each
 * limited. Once a request is running, its endings go through one shared finish function, so
 * whichever comes first decides the result and later ones are ignored.
 */
#include "platform/UpdateChecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QVersionNumber>

#include <algorithm>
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

// The version goes into a dialog: a short line of printable characters only.
bool isShownVersion(const QString &text)
{
    if (text.isEmpty() || text.size() > UpdateChecker::kMaxVersionLength)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint() && !c.isSpace(); });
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
    // fromString() reads leading numbers only: "v1.2" yields a null number and fails here, while
    // "1.2.0-beta" counts as 1.2.0.
    if (!isShownVersion(latest) || latestNumber.isNull())
        return failure(QStringLiteral("The version document names no version."));
    if (currentNumber.isNull())
        return failure(QStringLiteral("The running version is unknown."));

    Result r;
    r.latestVersion = latest;
    // Segments are compared as numbers, so 1.10.0 is newer than 1.9.0, which a text comparison
    // would get wrong.
    if (QVersionNumber::compare(latestNumber, currentNumber) > 0) {
        r.status = Result::Status::UpdateAvailable;
        // A missing or unsuitable address does not spoil the verdict; downloadURL just stays
        // empty.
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
    // This completion runs before check() returns, unlike those of a started request.
    if (!isHttp(document)) {
        completion(failure(QStringLiteral("No update address is set for this edition.")));
        return;
    }
    QNetworkRequest request(document);
    request.setTransferTimeout(m_timeoutMs);
    // Redirects may not leave https for http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    // Qt keeps no more than the document may hold; what is read is counted
    // as it arrives, and the reply is dropped as soon as it passes the cap.
    reply->setReadBufferSize(kMaxDocumentBytes + 1);

    // The callbacks outlive this call, so the flag and the body are shared between them.
    auto done = std::make_shared<bool>(false);
    auto body = std::make_shared<QByteArray>();
    auto finish = [done, completion](const Result &r) {
        if (*done)
            return;
        *done = true;
        completion(r);
    };
    // finish() must come before abort(), because abort() itself makes the reply finish with an
    // error that would otherwise be reported instead.
    const auto tooLarge = [reply, finish] {
        finish(failure(QStringLiteral("The version document is too large.")));
        reply->abort();
    };
    // A declared length over the cap ends the transfer before the body is read; without a declared
    // one, the counting below decides.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxDocumentBytes)
            tooLarge();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, done, tooLarge] {
        if (*done)
            return;
        // Room for one byte over the cap is enough to detect excess: with 65000 bytes held, at
        // most 537 more are read.
        body->append(reply->read(kMaxDocumentBytes + 1 - body->size()));
        if (body->size() > kMaxDocumentBytes)
            tooLarge();
    });
    // The transfer time-out only notices silence; a server sending a byte
    // now and then is stopped by the total limit.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, [reply, finish] {
        finish(failure(QStringLiteral("The update server did not answer in time.")));
        reply->abort();
    });
    limit->start(m_totalLimitMs);
    connect(reply, &QNetworkReply::finished, this, [reply, body, finish, currentVersion] {
        // Scheduled first so that each return below is covered; the reply cannot be deleted
        // outright inside its own signal.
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
        // Takes what readyRead has not yet delivered; anything still waiting afterwards means the
        // cap was passed.
        body->append(reply->read(kMaxDocumentBytes + 1 - body->size()));
        if (body->size() > kMaxDocumentBytes || reply->bytesAvailable() > 0) {
            finish(failure(QStringLiteral("The version document is too large.")));
            return;
        }
        finish(evaluate(*body, currentVersion));
    });
}
