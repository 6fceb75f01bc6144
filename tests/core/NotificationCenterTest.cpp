/*
 * Checks that post() calls the observers of one name in the order they were added, passing the
 * info map along, and that a removed observer is no longer called. Each test uses a center of its
 * own, so no observers carry over.
 */
#include "core/NotificationCenter.h"

#include <gtest/gtest.h>

TEST(NotificationCenter, DeliversToObserversOfTheNameInOrderAndStopsAfterRemoval)
{
    NotificationCenter center;
    QStringList calls;
    const auto a = center.addObserver(QStringLiteral("ZentidyProchangeLanguage"),
                                      [&](const QVariantMap &info) { calls << "a:" + info.value("code").toString(); });
    center.addObserver(QStringLiteral("other"), [&](const QVariantMap &) { calls << "other"; });
    center.addObserver(QStringLiteral("ZentidyProchangeLanguage"), [&](const QVariantMap &) { calls << "b"; });

    center.post(QStringLiteral("ZentidyProchangeLanguage"), {{"code", "ja"}});
    EXPECT_EQ(calls, (QStringList{"a:ja", "b"}));

    center.removeObserver(a);
    calls.clear();
    center.post(QStringLiteral("ZentidyProchangeLanguage"));
    EXPECT_EQ(calls, (QStringList{"b"}));
}

TEST(NotificationCenter, HandlerMayRemoveItselfWhileBeingCalled)
{
    NotificationCenter center;
    int calls = 0;
    NotificationCenter::Token token = 0;
    // token is captured by reference because its value arrives only when addObserver returns,
    // which is before post() runs the handler.
    token = center.addObserver(QStringLiteral("n"), [&](const QVariantMap &) {
        ++calls;
        center.removeObserver(token);
    });
    center.post(QStringLiteral("n"));
    center.post(QStringLiteral("n"));
    EXPECT_EQ(calls, 1);
}
