#pragma once

#include "privileged/HelperProtocol.h"

#include <memory>

// The receiver of one request's replies. The helper holds one per request that
// asked for replies; the client implements it for each feature that asks.
class DeleteFilesProgressProtocol
{
public:
    virtual ~DeleteFilesProgressProtocol() = default;

    // Never sent by the helper: the client reports with it that the helper
    // could not be installed or reached for a request.
    virtual void installFailWithError(const QString &error, qint64 moduleIndex) = 0;
    // One item done: the request key exactly as sent, its size in bytes.
    virtual void processedWithUrl(const QString &url, qint64 size, qint64 moduleIndex) = 0;
    // Once per answered request.
    virtual void finishedWithResult(bool result, const Folders &folders, qint64 moduleIndex) = 0;
};

using DeleteFilesProgressRef = std::shared_ptr<DeleteFilesProgressProtocol>;
