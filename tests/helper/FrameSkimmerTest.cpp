// The reading thread's look at a frame before polkit's answer: members and
// values found without building anything, names in any spelling, and a
// truncated or malformed text told as such.
#include "helper/FrameSkimmer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace frameskimmer;

namespace {

// Checks the skimming of raw JSON frames by table: a case's text goes through shapeOf(), and the
// resulting FrameShape is compared with counts, names and a byte range worked out by hand. The
// first suite looks at the shape alone; the second hands the text and its shape to envelopeOf()
// and compares the reduced frame byte for byte. The range of the folders is a pair of offsets into
// that same text, so a shape is of use only beside the text it was made from. For a text that is
// no complete object, nothing but that verdict is checked.
struct SkimCase {
    const char *name;
    QByteArray json;
    bool object;
    qsizetype values;                // when an object
    std::vector<QByteArray> members; // their names, decoded
    QByteArray folders;              // the folders' text; empty when none
    qsizetype foldersKeys;
    bool foldersTwice;
};

// GoogleTest calls this overload to show a parameter, so a failure prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const SkimCase &c, std::ostream *os)
{
    *os << c.name;
}

class FrameSkimmer : public ::testing::TestWithParam<SkimCase>
{};

TEST_P(FrameSkimmer, FindsTheMembersAndTheFoldersOfAFrame)
{
    const SkimCase &c = GetParam();
    const FrameShape shape = shapeOf(c.json);
    ASSERT_EQ(shape.object, c.object);
    // The other fields are compared for objects only, so the zeros and empty lists in the
    // malformed rows are mere fillers.
    if (!c.object)
        return;
    EXPECT_EQ(shape.values, c.values);
    std::vector<QByteArray> names;
    for (const FrameShape::Member &m : shape.members)
        names.push_back(m.name);
    EXPECT_EQ(names, c.members);
    EXPECT_EQ(shape.foldersTwice, c.foldersTwice);
    if (c.folders.isEmpty()) {
        // A negative begin is how the shape says that the frame has no folders member.
        EXPECT_LT(shape.foldersBegin, 0);
        return;
    }
    ASSERT_GE(shape.foldersBegin, 0);
    // The end is one past the last byte, so end minus begin is the length. The assertion above has
    // to stop the test first, since a negative begin is no position in the text.
    EXPECT_EQ(c.json.mid(shape.foldersBegin, shape.foldersEnd - shape.foldersBegin), c.folders);
    EXPECT_EQ(shape.foldersKeys, c.foldersKeys);
}

const QByteArray kLongName = QByteArray(100, 'n');

// Names count as values too: "Plain" is 1 object, 3 names with 3 values, then 2 keys, 2 arrays and
// 3 numbers, 14 in all. foldersKeys counts the map's own keys and not nested ones; of two folders
// members the last one's range is kept.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameSkimmer,
    ::testing::Values(
        SkimCase{"Plain",
                 R"({"call":"operationWithFolders","requestId":1,"folders":{"/a":[1,2],"/b":[3]}})",
                 true,
                 14,
                 {"call", "requestId", "folders"},
                 R"({"/a":[1,2],"/b":[3]})",
                 2,
                 false},
        SkimCase{"EscapedNames",
                 R"({"c\u0061ll":"x","fold\u0065rs":{"/a":[1]}})",
                 true,
                 8,
                 {"call", "folders"},
                 R"({"/a":[1]})",
                 1,
                 false},
        SkimCase{"EscapedQuoteInAKey",
                 R"({"folders":{"/a\"b":[1],"/c":[2]}})",
                 true,
                 9,
                 {"folders"},
                 R"({"/a\"b":[1],"/c":[2]})",
                 2,
                 false},
        SkimCase{"WhiteSpaceEverywhere",
                 " \n{ \"call\" : \"x\" ,\t\"folders\" : { \"/a\" : [ 1 ] } }\r\n",
                 true,
                 8,
                 {"call", "folders"},
                 R"({ "/a" : [ 1 ] })",
                 1,
                 false},
        SkimCase{"NestedKeysAreNotTheFolders",
                 R"({"folders":{"/a":{"x":[1]},"/b":[2]}})",
                 true,
                 11,
                 {"folders"},
                 R"({"/a":{"x":[1]},"/b":[2]})",
                 2,
                 false},
        SkimCase{"FoldersNotAMap", R"({"folders":[1,2]})", true, 5, {"folders"}, "[1,2]", 0, false},
        SkimCase{"FoldersTwice",
                 R"({"folders":{},"folders":{"/a":[1]}})",
                 true,
                 8,
                 {"folders", "folders"},
                 R"({"/a":[1]})",
                 1,
                 true},
        SkimCase{
            "ALongNameIsNoField's", "{\"" + kLongName + "\":1,\"call\":\"x\"}", true, 5, {"", "call"}, {}, 0, false},
        SkimCase{"Empty", "{}", true, 1, {}, {}, 0, false},
        SkimCase{"Truncated", R"({"call":"x","folders":{"/a":[1,2])", false, 0, {}, {}, 0, false},
        SkimCase{"UnendedString", R"({"call":"x)", false, 0, {}, {}, 0, false},
        SkimCase{"UnendedEscape", "{\"call\":\"x\\", false, 0, {}, {}, 0, false},
        SkimCase{"NoColon", R"({"call" "x"})", false, 0, {}, {}, 0, false},
        SkimCase{"NoValue", R"({"call":})", false, 0, {}, {}, 0, false},
        SkimCase{"NameNotAString", R"({call:"x"})", false, 0, {}, {}, 0, false},
        SkimCase{"TextAfterTheObject", R"({"call":"x"} {})", false, 0, {}, {}, 0, false},
        SkimCase{"NotAnObject", R"(["call"])", false, 0, {}, {}, 0, false},
        SkimCase{"Nothing", "", false, 0, {}, {}, 0, false}),
    [](const auto &info) {
        std::string name = info.param.name;
        // GoogleTest takes letters, digits and underscores in a test name, so the apostrophe of
        // "ALongNameIsNoField's" has to go.
        std::erase(name, '\'');
        return name;
    });

struct EnvelopeCase {
    const char *name;
    QByteArray json;
    QByteArray envelope;
};

void PrintTo(const EnvelopeCase &c, std::ostream *os)
{
    *os << c.name;
}

class FrameEnvelope : public ::testing::TestWithParam<EnvelopeCase>
{};

TEST_P(FrameEnvelope, KeepsOnlyTheRoutingFields)
{
    const EnvelopeCase &c = GetParam();
    const FrameShape shape = shapeOf(c.json);
    // Without an object there are no members to build an envelope from, and the comparison below
    // would say nothing.
    ASSERT_TRUE(shape.object);
    EXPECT_EQ(envelopeOf(c.json, shape), c.envelope);
}

// Kept members stay in the order of the frame. A name comes out decoded, while an object or a
// string of 300 characters in a routing field turns into null; folders keeps its place with an
// empty map.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameEnvelope,
    ::testing::Values(
        EnvelopeCase{
            "OthersDroppedFoldersLeftEmpty",
            R"({"call":"operationWithFolders","junk":[[1],{"x":2}],"requestId":1,"type":2,"moduleIndex":0,"reply":true,"folders":{"/a":[1]}})",
            R"({"call":"operationWithFolders","requestId":1,"type":2,"moduleIndex":0,"reply":true,"folders":{}})"},
        EnvelopeCase{"EscapedNamesSpelledPlainly", R"({"c\u0061ll":"getVersion","r\u0065questId":2})",
                     R"({"call":"getVersion","requestId":2})"},
        EnvelopeCase{"ARoutingFieldNotAScalarIsNull", R"({"call":"exitWithCode","code":{"x":1}})",
                     R"({"call":"exitWithCode","code":null})"},
        EnvelopeCase{"ALongScalarIsNull", "{\"call\":\"" + QByteArray(300, 'x') + "\"}", R"({"call":null})"},
        EnvelopeCase{"OnlyFolders", R"({"folders":{"/a":[1]}})", R"({"folders":{}})"},
        EnvelopeCase{"NothingRouted", R"({"junk":1})", "{}"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
