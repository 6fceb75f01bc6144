#pragma once

class QLabel;
class QWidget;
class View;

// Plain views named as the screens' outlets, so that tests and styles find
// them by name.
namespace namedviews {

View *makePanel(QWidget *parent, const char *name);
QLabel *makeLabel(QWidget *parent, const char *name);

} // namespace namedviews
