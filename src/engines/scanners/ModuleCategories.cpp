/*
 * Copies a module's category list out on the main queue and stores a changed copy there later, so
 * callers work on their own list in between.
 */
#include "engines/scanners/ModuleCategories.h"

#include "core/AppModuleService.h"
#include "core/DispatchQueue.h"

std::optional<QList<Category>> ModuleCategories::read(qint64 moduleIndex)
{
    std::optional<QList<Category>> copy;
    // Waits for the block to finish, which is what lets it fill the local `copy` by reference.
    DispatchQueue::main()->sync([&] {
        const QList<Module> &modules = AppModuleService::appModules();
        if (moduleIndex >= 0 && moduleIndex < modules.size())
            copy = modules.at(moduleIndex).categories.value_or(QList<Category>());
    });
    return copy;
}

void ModuleCategories::writeBack(qint64 moduleIndex, std::optional<QList<Category>> categories,
                                 std::function<void()> done)
{
    DispatchQueue::main()->async([moduleIndex, categories = std::move(categories), done = std::move(done)] {
        QList<Module> &modules = AppModuleService::appModules();
        // Without categories the module stays as it was, yet `done` is still called.
        if (categories && moduleIndex >= 0 && moduleIndex < modules.size())
            modules[moduleIndex].categories = *categories;
        if (done)
            done();
    });
}
