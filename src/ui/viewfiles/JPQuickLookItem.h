#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What the preview shows: an item and the title it shows it under.
class JPQuickLookItem
{
public:
    JPQuickLookItem() = default;

    std::optional<QUrl> previewItemURL;
    std::optional<QString> previewItemTitle;
};
