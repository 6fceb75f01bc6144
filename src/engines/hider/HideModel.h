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
    // it; on failure the model keeps what it held.
    HideResult reloadData();

    // The whole index, both kinds; the update operations take this very
    // dictionary and change it once the sealed index is stored.
    QVariantMap plistDictonary;
    QList<HideInfoRef> infos;
    QList<HideLabelInfoRef> labelInfos;
    QList<HideTypeInfoRef> typeInfos;
    HideService::HideKind kind;
};
