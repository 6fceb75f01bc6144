/*
 * Checks how the hider turns raw index values into typed records and groups, using dictionaries
 * built in memory, so no test here opens a vault. The raw type and kind strings are parsed first,
 * since the reading of whole dictionaries rests on them. getHideInfo then makes shared records
 * from a dictionary, and filter sorts those same records into label groups and type groups.
 * Records are told apart by number, which is why the tests look closely at where that number comes
 * from.
 */
#include "engines/hider/HideInfo.h"
#include "engines/hider/HideService.h"

#include <gtest/gtest.h>

#include <QSet>

using HideKind = HideService::HideKind;
using HideType = HideService::HideType;

namespace {

// The title also names the original file, so records with different titles differ in path too,
// while the vault place stays /v/1. Only the number has to be chosen.
HideInfo record(qint64 finder, HideKind kind = HideKind::hide, const QString &title = QStringLiteral("a"))
{
    return HideInfo(finder, HideType::file, title, QUrl::fromLocalFile("/x/" + title), QUrl::fromLocalFile("/v/1"),
                    kind, QString(), 0, true, -1);
}

// Gives a nested braced list a definite type, so that it becomes one QVariantMap value inside the
// outer map.
QVariantMap entry(const QVariantMap &fields)
{
    return fields;
}

} // namespace

TEST(HideKinds, ParseOnlyTheExactRawValues)
{
    EXPECT_EQ(HideService::hideType("music"), HideType::music);
    EXPECT_EQ(HideService::hideType("video"), HideType::video);
    EXPECT_EQ(HideService::hideType("file"), HideType::file);
    for (const char *text : {"Music", "FILE", "", "audio"})
        EXPECT_FALSE(HideService::hideType(text).has_value()) << text;
    // Kinds are capitalised and types are lower case. The kind strings are also the top-level keys
    // of the index dictionary, so a change of case would miss the stored entries.
    EXPECT_EQ(HideService::hideKind("Hide"), HideKind::hide);
    EXPECT_EQ(HideService::hideKind("Encrypt"), HideKind::encrypt);
    EXPECT_FALSE(HideService::hideKind("hide").has_value());
    EXPECT_EQ(HideService::getAllValue(), (QList<HideType>{HideType::file, HideType::music, HideType::video}));
}

TEST(HideInfoRecord, IsIdentifiedByItsNumberAlone)
{
    const HideInfo a = record(4, HideKind::hide, "one");
    const HideInfo b = record(4, HideKind::encrypt, "two");
    // Kind, title and path all differ here, yet the number 4 makes the records equal. Both hashes
    // must follow, or a set could keep the two side by side.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<HideInfo>()(a), std::hash<HideInfo>()(b));
    EXPECT_EQ(QSet<HideInfo>({a, b, record(5)}).size(), 2);

    HideInfo c = record(1);
    c.setFinder(9);
    // The hash is the number itself, so a record must not be renumbered while it sits in a hashed
    // container: it would be looked for in the wrong place.
    EXPECT_EQ(c.hashValue(), 9);
    EXPECT_EQ(c, record(9));
}

TEST(HideServicePaths, ConvertFileUrlsToPlainPathText)
{
    // The space, percent sign, accented letter and # all have a special or encoded form in a URL.
    // The path must come back decoded.
    const QString path = QStringLiteral("/home/ann/My Files/100%/naïve #1.txt");
    EXPECT_EQ(HideService::handleURLToString(QUrl::fromLocalFile(path)), path);
    EXPECT_EQ(HideService::handleURLToString(QUrl()), QString());
}

TEST(HideIndexReading, TakesDefaultsForMissingOrMistypedFields)
{
    const QVariantMap dict{
        {"Hide",
         QVariantMap{
             {"0",
              entry({{"type", "Video"},
                     {"title", "clip"},
                     {"originalPath", "/h/clip.mov"},
                     {"encryptPath", "/v/7"},
                     {"finderInDB", "3"}})},
             {"1",
              entry({{"type", "audio"},
                     {"originalPath", "/h/b"},
                     {"state", qint64(1)},
                     {"isShow", false},
                     {"finderInDB", qint64(3)}})},
             {"12", entry({{"type", "music"}, {"originalPath", "/h/c"}, {"title", qint64(5)}, {"finderInDB", "abc"}})},
             {"x", entry({{"type", "video"}, {"originalPath", "/h/d"}})},
             {"2", QStringLiteral("not an entry")},
         }},
        {"Encrypt", QVariantList{entry({{"title", "lost"}})}},
    };
    // Keyed by path because numbers can clash: the entries "0" and "x" both end up as number 0. Of
    // the five values, "2" is not a map and is dropped, which leaves four.
    QMap<QString, HideInfoRef> byPath;
    for (const auto &info : HideService::getHideInfo(dict))
        byPath.insert(HideService::handleURLToString(info->originalPath), info);
    ASSERT_EQ(byPath.size(), 4);

    const HideInfoRef clip = byPath.value("/h/clip.mov");
    ASSERT_TRUE(clip);
    // The number comes from the entry's key, not from its finderInDB field, which is 3 here.
    EXPECT_EQ(clip->finder(), 0);
    EXPECT_EQ(clip->type, HideType::file); // "Video" is not a raw value
    EXPECT_EQ(clip->title, "clip");
    EXPECT_EQ(clip->encryptPath, QUrl::fromLocalFile("/v/7"));
    EXPECT_EQ(clip->kind, HideKind::hide);
    EXPECT_EQ(clip->state, 0);
    EXPECT_TRUE(clip->showOrHide); // no "isShow": protected
    EXPECT_EQ(clip->finderInDB, 3);
    EXPECT_TRUE(clip->label.isEmpty());

    const HideInfoRef second = byPath.value("/h/b");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->finder(), 1);
    EXPECT_EQ(second->type, HideType::file);
    EXPECT_EQ(second->state, 1);
    EXPECT_FALSE(second->showOrHide);
    EXPECT_EQ(second->finderInDB, 3);

    const HideInfoRef twelve = byPath.value("/h/c");
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->finder(), 12);
    EXPECT_EQ(twelve->type, HideType::music);
    EXPECT_TRUE(twelve->title.isEmpty()); // a number is not text
    // Text that is no number falls back to 0, whereas "3" as text and 3 as an integer both read as
    // 3 above.
    EXPECT_EQ(twelve->finderInDB, 0);

    const HideInfoRef keyX = byPath.value("/h/d");
    ASSERT_TRUE(keyX);
    EXPECT_EQ(keyX->finder(), 0);
    EXPECT_EQ(keyX->type, HideType::video);

    EXPECT_TRUE(HideService::getEncryptInfo(dict).isEmpty()); // an array, not a dictionary
    EXPECT_TRUE(HideService::getEncryptInfo({}).isEmpty());
}

TEST(HideIndexReading, GroupsSharedRecordsByTypeAndByEachListedLabel)
{
    const QVariantMap dict{
        {"Hide",
         QVariantMap{
             {"0", entry({{"type", "music"}, {"label", "Work"}})},
             {"1", entry({{"type", "video"}, {"label", ""}})},
             {"2", entry({{"type", "file"}, {"label", "Unlisted"}})},
         }},
        {"HideLabel", QVariantList{"Work", qint64(5), "Work"}},
        {"EncryptLabel", QVariantList{"Private"}},
    };
    const auto infos = HideService::getHideInfo(dict);
    // The number 5 becomes an empty label instead of being skipped, so later labels keep their
    // positions.
    EXPECT_EQ(HideService::getHideLabelInfo(dict), (QStringList{"Work", "", "Work"}));

    const auto [labels, types] = HideService::filter(dict, infos, HideKind::hide);
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0]->finder, 0);
    // A label group's number is its position in the list, so the second "Work" gets 2.
    EXPECT_EQ(labels[2]->finder, 2);
    ASSERT_EQ(labels[0]->hideInfo.size(), 1);
    ASSERT_EQ(labels[2]->hideInfo.size(), 1);
    EXPECT_EQ(labels[0]->hideInfo[0], labels[2]->hideInfo[0]); // a listed-twice label: two groups
    ASSERT_EQ(labels[1]->hideInfo.size(), 1);                  // a non-text label is the empty label
    EXPECT_TRUE(labels[1]->hideInfo[0]->label.isEmpty());

    ASSERT_EQ(types.size(), 3);
    // Each type gets one record: file has entry "2", music entry "0" and video entry "1". Entry
    // "2" is found only here, because its label is not listed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(types[i]->finder, i);
        EXPECT_EQ(types[i]->status, 0);
        ASSERT_EQ(types[i]->hideInfo.size(), 1);
    }
    EXPECT_EQ(types[0]->type, HideType::file);
    EXPECT_EQ(types[2]->type, HideType::video);
    // The very same objects, so a check mark set in one list shows in the others.
    EXPECT_TRUE(infos.contains(types[1]->hideInfo[0]));
    EXPECT_EQ(types[1]->hideInfo[0], labels[0]->hideInfo[0]);

    // The kind decides the label list, not the records' own kind.
    const auto [encryptLabels, encryptTypes] = HideService::filter(dict, infos, HideKind::encrypt);
    ASSERT_EQ(encryptLabels.size(), 1);
    EXPECT_EQ(encryptLabels[0]->label, "Private");
    EXPECT_TRUE(encryptLabels[0]->hideInfo.isEmpty());

    const auto [noLabels, emptyTypes] = HideService::filter({}, {}, HideKind::hide);
    EXPECT_TRUE(noLabels.isEmpty());
    // The type groups exist even without records, unlike the label groups, which come from the
    // dictionary.
    ASSERT_EQ(emptyTypes.size(), 3);
    EXPECT_TRUE(emptyTypes[2]->hideInfo.isEmpty());
}
