/*
 * Creates panels and labels under a parent, which owns them when given, and sets their object
 * names from Latin-1 text.
 */
#include "ui/kit/NamedViews.h"

#include "ui/kit/View.h"

#include <QLabel>

namespace namedviews {

View *makePanel(QWidget *parent, const char *name)
{
    auto *view = new View(parent);
    view->setObjectName(QLatin1String(name));
    return view;
}

QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace namedviews
