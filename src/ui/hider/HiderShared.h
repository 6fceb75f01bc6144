#pragma once

#include "engines/hider/HideService.h"

#include <QString>

class QLabel;
class QWidget;
class View;

// What the hider's screens share: translated texts, their small pieces,
// the one-operation-at-a-time rule on the vault and the clean-up of the
// preview copies.
namespace hider {

QString L(const QString &key);
QLabel *makeLabel(QWidget *parent, const char *name);
View *makePanel(QWidget *parent, const char *name);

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

// Plain preview copies of an earlier run go the first time a hider screen
// is made; those of this run go when the application quits.
void prepareVaultForRun();

} // namespace hider
