#pragma once

#include <QString>

// Values of freedesktop key files (desktop entries, NetworkManager
// connections) keep \s \n \t \r and \\ escaped; any other escaped character
// stands for itself, so list separators (\;) come out plain.
namespace keyfiletext {

QString unescape(const QString &value);

} // namespace keyfiletext
