#pragma once

#include "core/FeatureInfo.h"

#include <QColor>
#include <QString>

#include <optional>

class ViewController;
class QAbstractItemView;
class QWidget;

// What the Wi-Fi tool's screens share: texts, the window's feature record
// and the plain background.
namespace wifiscreens {

QString L(const QString &key);
// The feature record of the toolkit window showing `screen` (through its
// tab controller's root screen), or none.
std::optional<FeatureInfo> featureOf(const ViewController *screen);
void setBackground(QWidget *widget, const QColor &color);
// A list drawn over what lies behind it: no background of its own.
void setClearList(QAbstractItemView *list);

} // namespace wifiscreens
