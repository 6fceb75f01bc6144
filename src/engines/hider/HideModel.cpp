#include "engines/hider/HideModel.h"

#include "engines/hider/HideInfo.h"
#include "engines/hider/VaultFiles.h"

HideModel::HideModel(HideService::HideKind kind) : kind(kind) {}

HideResult HideModel::reloadData()
{
    auto [ok, dictionary, message] = HideService::decryptPlist();
    if (!ok || !dictionary)
        return {false, message};
    plistDictonary = *dictionary;
    infos = kind == HideService::HideKind::encrypt ? HideService::getEncryptInfo(plistDictonary)
                                                   : HideService::getHideInfo(plistDictonary);
    foundNotProtected.clear();
    for (const HideInfoRef &info : std::as_const(infos)) {
        if (!info->showOrHide)
            continue;
        const VaultFiles::Disk disk = VaultFiles::diskOf(*info);
        if (disk.sealed || !disk.plain)
            continue;
        // The index is left as it is: the next step on the item goes by
        // the disk too, and every opening tells the same until then.
        info->showOrHide = false;
        foundNotProtected.append(info);
    }
    std::tie(labelInfos, typeInfos) = HideService::filter(plistDictonary, infos, kind);
    return {true, QString()};
}
