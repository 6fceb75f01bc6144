#pragma once

#include "core/DispatchQueue.h"
#include "engines/hider/HideService.h"
#include "ui/kit/NamedViews.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QWidget;
class View;

// What the hider's screens share: translated texts, their small pieces,
// the one-operation-at-a-time rule on the vault and the clean-up of the
// preview copies.
namespace hider {

QString L(const QString &key);
using namedviews::makeLabel;
using namedviews::makePanel;

// The list a file goes to, from what the system calls its kind ("MPEG-4
// video", "video/mp4"): video, then audio, then any other file. English
// words only, case-sensitive, as the descriptions carry them.
HideService::HideType typeFromDescription(const QString &description);
// The description of a file's kind: its MIME comment and name.
QString describeFile(const QString &path);

// True while an operation changes the vault; screens refuse every other
// vault action meanwhile (an alert's own event loop would otherwise let one
// in).
bool vaultBusy();
class VaultOperation
{
public:
    VaultOperation();
    ~VaultOperation();
    VaultOperation(const VaultOperation &) = delete;
    VaultOperation &operator=(const VaultOperation &) = delete;
};

// Tells the screens when the vault becomes busy and free again, so they
// can turn their vault controls off and on.
class VaultState : public QObject
{
    Q_OBJECT
public:
    static VaultState &shared();
signals:
    void busyChanged(bool busy);
};

// The vault's one worker. The engine is not thread-safe: while the vault is
// busy, only this queue touches it.
DispatchQueueRef vaultQueue();

// Runs `work` on the vault's worker with the vault busy. Back on the main
// thread `apply` takes the result while the vault is still busy (the screen
// takes its new lists then), the vault is freed, and `report` shows what
// has to be said (an alert may run its own event loop). Both are dropped
// when `owner` is gone; the work itself always runs to its end, so the
// vault stays whole.
template <typename Result>
void runVaultOperation(QObject *owner, std::function<Result()> work, std::function<void(Result &)> apply,
                       std::function<void(const Result &)> report = {})
{
    auto operation = std::make_shared<std::unique_ptr<VaultOperation>>(std::make_unique<VaultOperation>());
    const QPointer<QObject> guard(owner);
    vaultQueue()->async(
        [guard, operation, work = std::move(work), apply = std::move(apply), report = std::move(report)] {
            auto result = std::make_shared<Result>(work());
            DispatchQueue::main()->async([guard, operation, result, apply, report] {
                if (guard && apply)
                    apply(*result);
                // Freed here, on the main thread, whatever became of the owner.
                operation->reset();
                if (guard && report)
                    report(*result);
            });
        });
}

// Plain preview copies of an earlier run go the first time a hider screen
// is made; those of this run go when the application quits.
void prepareVaultForRun();

} // namespace hider
