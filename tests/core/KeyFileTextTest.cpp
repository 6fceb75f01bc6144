/*
 * Checks keyfiletext::unescape against a table of raw and expected texts, compared as UTF-8.
 */
#include "core/KeyFileText.h"

#include <gtest/gtest.h>

struct EscapeCase {
    const char *raw;
    const char *text;
};

class KeyFileTextTest : public ::testing::TestWithParam<EscapeCase>
{};

TEST_P(KeyFileTextTest, UnescapesAsDesktopEntriesAndConnectionsWriteThem)
{
    EXPECT_EQ(keyfiletext::unescape(QString::fromUtf8(GetParam().raw)).toStdString(), GetParam().text);
}

// Known escapes become their character, and an unknown one loses only its backslash, so \x gives
// x. A backslash at the very end has nothing to escape and stays.
INSTANTIATE_TEST_SUITE_P(Table, KeyFileTextTest,
                         ::testing::Values(EscapeCase{"Home\\sNet", "Home Net"},
                                           EscapeCase{"a\\nb\\tc\\rd", "a\nb\tc\rd"},
                                           EscapeCase{"C:\\\\Games", "C:\\Games"}, EscapeCase{"one\\;two", "one;two"},
                                           EscapeCase{"ends with\\", "ends with\\"},
                                           EscapeCase{"Caf\xc3\xa9\\s\\x", "Caf\xc3\xa9 x"}, EscapeCase{"", ""}));
