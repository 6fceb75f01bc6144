#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

class QLabel;
class QWidget;
class View;

// Plain views named as the screens' outlets, so that tests and styles find
// them by name.
namespace namedviews {

View *makePanel(QWidget *parent, const char *name);
QLabel *makeLabel(QWidget *parent, const char *name);

// Any outlet view, made under its parent and named.
template <class T>
T *make(QWidget *parent, const char *name)
{
    auto *view = new T(parent);
    view->setObjectName(QLatin1String(name));
    return view;
}

// The outlets' buttons show their title alone.
template <class T>
T *makeTextButton(QWidget *parent, const char *name)
{
    auto *button = make<T>(parent, name);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace namedviews
