/*
 * Creates a pane's message label on the first show, refreshes it on later ones and hides it
 * without deleting it.
 */
#include "ui/kit/EmptyLine.h"

#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

#include <QLabel>
#include <QWidget>

namespace emptyline {

void show(QPointer<QLabel> &line, QWidget *pane, const QString &why)
{
    if (!pane)
        return;
    // The QPointer turns null if the pane deletes its child label, and a new one is then made.
    if (!line) {
        line = new QLabel(pane);
        line->setObjectName(QStringLiteral("emptyTextField"));
        line->setWordWrap(true);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    line->setText(why);
    UIUtil::setTextAttribute(line, UIInfo::nsMyUI(QStringLiteral("clean_detail_feature_desc_font")), Qt::AlignCenter);
    // Computed on every call: a 400 by 300 pane gives (20, 110, 360, 80).
    line->setGeometry(20, qMax(0, pane->height() / 2 - 40), qMax(100, pane->width() - 40), 80);
    line->show();
    line->raise();
}

void hide(QLabel *line)
{
    if (line)
        line->hide();
}

} // namespace emptyline
