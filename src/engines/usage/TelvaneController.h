#pragma once

#include <QString>
#include <QVariantMap>

// Sends a usage event without waiting: the event is handed to the usage
// client from the global queue, with the attributes "model", "version",
// "email" (always "None") and "title", assembled there.
class TelvaneController
{
public:
    TelvaneController() = delete;
    static void telvane(const QString &name, const QString &title);

    // The four attributes as the queued work builds them.
    static QVariantMap attributes(const QString &title);
};

// A second sender with the same behaviour.
class TelvaneService
{
public:
    TelvaneService() = delete;
    static void telvane(const QString &name, const QString &title);
};
