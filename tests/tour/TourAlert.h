#pragma once

#include "ui/kit/UIUtil.h"

#include <QLabel>
#include <QMessageBox>
#include <QPoint>

// An alert drawn over a tour screen as the kit draws it: a modal alert
// would stop the tour, its picture does not.
namespace touralert {

inline void drawOver(QWidget *screen, const UIUtil::Alert &alert, QPoint at = QPoint(20, 20))
{
    const auto box = UIUtil::makeMessageBox(alert);
    box->adjustSize();
    auto *shot = new QLabel(screen);
    shot->setPixmap(box->grab());
    shot->setGeometry(QRect(at, shot->pixmap().size()));
    shot->show();
}

} // namespace touralert
