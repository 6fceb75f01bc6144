#include "engines/hider/HideModel.h"

#include "engines/hider/HideInfo.h"

HideModel::HideModel(HideService::HideKind kind) : kind(kind) {}

HideResult HideModel::reloadData()
{
    auto [ok, dictionary, message] = HideService::decryptPlist();
    if (!ok || !dictionary)
        return {false, message};
    plistDictonary = *dictionary;
    infos = kind == HideService::HideKind::encrypt ? HideService::getEncryptInfo(plistDictonary)
                                                   : HideService::getHideInfo(plistDictonary);
    std::tie(labelInfos, typeInfos) = HideService::filter(plistDictonary, infos, kind);
    return {true, QString()};
}
