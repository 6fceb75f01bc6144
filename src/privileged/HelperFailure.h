#pragma once

#include "privileged/HelperProtocol.h"

#include <QString>

#include <optional>

// Why items handed to the privileged helper stayed where they were, as the
// user is told after a clean.
enum class HelperFailure {
    NotAuthorized, // the system refused this user the operation
    NotInstalled,  // the helper is missing and its install was refused, cancelled or failed
    NotAnswering,  // the helper did not answer in time, or the link to it broke
    NotRemoved,    // the helper answered, and could not remove them
};

class HelperFailures
{
public:
    HelperFailures() = delete;

    // The reason a result row's code gives; none for success.
    static std::optional<HelperFailure> ofRowCode(qint64 code);
    // Every installation failure the client reports means the helper is not there to ask.
    static HelperFailure ofInstallFailure(const QString &error);
    // Of two reasons, the one the user should hear.
    static HelperFailure weightier(HelperFailure a, HelperFailure b);
    static std::optional<HelperFailure> weightier(std::optional<HelperFailure> a, std::optional<HelperFailure> b);
    // The English text, also the key of its strings-table entry.
    static QString text(HelperFailure failure);
};
