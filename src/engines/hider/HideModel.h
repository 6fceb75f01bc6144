#pragma once

#include "engines/hider/HideService.h"

#include <QList>
#include <QVariantMap>

// The opened index of one kind, as the list screens hold it.
class HideModel
{
public:
    explicit HideModel(HideService::HideKind kind);

    // Opens the index with the current passcode and rebuilds everything from
    // it; on failure the model keeps what it held. The disk decides: an entry
    // the index calls protected while nothing sealed is left and the plain
    // file is in its place (a step cut short) is shown as not protected, and
    // listed in `foundNotProtected` for the user to be told.
    HideResult reloadData();

    QList<HideInfoRef> foundNotProtected;

    // The whole index, both kinds; the update operations take this very
    // dictionary and change it once the sealed index is stored.
    QVariantMap plistDictonary;
    QList<HideInfoRef> infos;
    QList<HideLabelInfoRef> labelInfos;
    QList<HideTypeInfoRef> typeInfos;
    HideService::HideKind kind;
};
