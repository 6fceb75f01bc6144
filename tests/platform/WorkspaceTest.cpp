#include "platform/Workspace.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

struct LinkCase {
    const char *text;
    bool opens;
};

class WebLinkTest : public ::testing::TestWithParam<LinkCase>
{
protected:
    void SetUp() override
    {
        Workspace::setOpenerForTesting([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override { Workspace::setOpenerForTesting({}); }
    QList<QUrl> opened;
};

} // namespace

TEST_P(WebLinkTest, OnlyWebAndMailAddressesOpen)
{
    const LinkCase &c = GetParam();
    EXPECT_EQ(Workspace::openWebLink(QString::fromUtf8(c.text)), c.opens);
    EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, WebLinkTest,
    ::testing::Values(LinkCase{"https://www.quorvex.example/support", true}, LinkCase{"http://example.org/", true},
                      LinkCase{"mailto:feedback@quorvex.example", true}, LinkCase{"quorvexsupport_link", false},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"smb://server/share", false}, LinkCase{"https://", false},
                      LinkCase{"mailto:", false}, LinkCase{"", false}, LinkCase{"/usr/bin/xterm", false},
                      LinkCase{"https://exa mple.org/", false}),
    [](const ::testing::TestParamInfo<LinkCase> &info) { return "case" + std::to_string(info.index); });
