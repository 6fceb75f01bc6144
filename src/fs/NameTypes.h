#pragma once

#include <QString>

#include <optional>

// The MIME type a file's name gives by the desktop's globs alone, as
// QMimeDatabase::MatchExtension answers it ("application/octet-stream"
// when no glob claims the name). The content is never read.
namespace NameTypes {

// The type the globs give `fileName` (a name, not a path: what lies before
// a last "/" is left out); none when no glob claims it.
std::optional<QString> globTypeOf(const QString &fileName);

// That type, "application/octet-stream" when no glob claims the name.
QString mimeNameOf(const QString &fileName);

} // namespace NameTypes
