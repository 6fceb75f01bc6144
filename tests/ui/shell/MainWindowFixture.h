/*
 * Builds a main window around recording pages and gives tests the means to press its buttons,
 * scroll it and read what the pages were asked to do. A test calls open() first, since controller,
 * top and tabs stay null until then. The window's factories capture the fixture, and the pages
 * write into its log. After a click, settle() runs the queued work before the result is checked.
 */
#pragma once

#include "ShellTestEnvironment.h"

#include "core/Modules.h"
#include "ui/kit/BtnView.h"
#include "ui/shell/RootMainViewController.h"
#include "ui/shell/RootMainWindowController.h"
#include "ui/shell/TopMainViewController.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWheelEvent>

namespace shelltest {

// A shown main window over a registry of n modules, with recording pages.
class MainWindowFixture : public ::testing::Test
{
protected:
    void open(int modules, const QString &version = QStringLiteral("pro"))
    {
        this->modules = makeModules(modules, version);
        Modules::setModelInfo(this->modules);
        controller = new RootMainWindowController([this] {
            return new RootMainViewController([] { return new TopMainViewController; },
                                              [this] { return makePages(this->modules, &log); });
        });
        controller->showWindow();
        top = qobject_cast<TopMainViewController *>(RootMainViewController::topMainViewController.data());
        tabs = RootMainViewController::bottomTabViewController;
        // A failed ASSERT returns from open() only; the calling test body still goes on.
        ASSERT_NE(top, nullptr);
        ASSERT_NE(tabs, nullptr);
    }

    // Lets the queued selection moves run.
    static void settle()
    {
        // Work posted during one pass can be picked up by the next.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    BtnView *button(qint64 finder) const { return top->btnArray().value(finder).button; }
    QWidget *bar(qint64 finder) const { return top->btnArray().value(finder).bar; }

    static void flick(QWidget *target, Qt::ScrollPhase phase, int dx)
    {
        // The same dx goes in as pixel delta and as angle delta, so a handler reading either sees
        // an equal, purely horizontal move.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier,
                          phase, false);
        QCoreApplication::sendEvent(target, &event);
    }
    // A whole trackpad flick: touch, lift, momentum start, momentum, end.
    static void fullFlick(QWidget *target, int dx)
    {
        flick(target, Qt::ScrollBegin, dx);
        flick(target, Qt::ScrollUpdate, dx);
        // Lifting the fingers carries no movement of its own, hence 0.
        flick(target, Qt::ScrollEnd, 0);
        flick(target, Qt::ScrollMomentum, dx);
        flick(target, Qt::ScrollMomentum, dx);
        flick(target, Qt::ScrollEnd, 0);
        settle();
    }

    ShellEnvironment env;
    QList<ModuleInfoRef> modules;
    QStringList log;
    RootMainWindowController *controller = nullptr;
    TopMainViewController *top = nullptr;
    TabViewController *tabs = nullptr;
};

} // namespace shelltest
