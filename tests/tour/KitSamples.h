#pragma once

#include <QString>
#include <QWidget>

// Sample screens that show every widget of the interface kit as the
// feature screens use them, for the screenshot tour: a result screen
// (category list, item outline, check boxes, hover and action buttons) and
// a scan screen (progress ring inside gradient rings, gauges, feature
// buttons on their shadows, drop target, side bands).
namespace kitsamples {

QWidget *makeResultScreen(QWidget *parent = nullptr);
QWidget *makeScanScreen(QWidget *parent = nullptr);
// The older record model's lists in a split view: summary categories,
// folder records (one row under the pointer) and text links.
QWidget *makeToolScreen(QWidget *parent = nullptr);
QWidget *makeInteractionScreen(QWidget *parent = nullptr);

// The alert a result screen shows when a clean left items, saying `lines`.
QWidget *makeCleanEndAlert(QWidget *parent, const QString &lines);

// Registers them as scenes of the storyboard "InterfaceKit" for the tour.
void registerKitSamples();
// Registers a scene of `storyboard` showing the clean's end alert with `lines`.
void registerCleanEndAlert(const QString &storyboard, const QString &scene, const QString &lines);

} // namespace kitsamples
