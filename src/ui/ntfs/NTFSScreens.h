#pragma once

#include "core/FeatureInfo.h"

#include <QColor>
#include <QString>

#include <optional>

class ViewController;
class QWidget;

// What the NTFS tool's screens and the View Files screen share: texts,
// the window's feature record, plain backgrounds and the toolkit window's
// top bar, which their detail pages hide while shown.
namespace ntfsscreens {

QString L(const QString &key);
std::optional<FeatureInfo> featureOf(const ViewController *screen);
void setBackground(QWidget *widget, const QColor &color);
// Shows or hides the top bar of the toolkit window holding `screen`;
// nothing outside a toolkit window.
void setTopBarShown(const ViewController *screen, bool shown);
// An alert with the application's icon and one "OK", its text translated.
void alertWithIcon(const QString &message);

} // namespace ntfsscreens
