#pragma once

#include "core/Module.h"

#include <QList>

#include <functional>
#include <optional>

// The category list of one module of the first-generation module list, read
// and written back on the main thread, which owns that list.
class ModuleCategories
{
public:
    ModuleCategories() = delete;

    // A copy of the module's categories: none when there is no such module,
    // an empty list when it has none.
    static std::optional<QList<Category>> read(qint64 moduleIndex);
    // Posts to the main queue: store `categories` as the module's (when it
    // exists), then call `done`.
    static void writeBack(qint64 moduleIndex, std::optional<QList<Category>> categories, std::function<void()> done);
};
