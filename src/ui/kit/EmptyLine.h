#pragma once

#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

// The one line a list pane shows when it has nothing to list, saying why:
// empty panes alone would look like a failure. The label is made over
// `pane` when first needed, centred in it, and passes clicks through.
namespace emptyline {

void show(QPointer<QLabel> &line, QWidget *pane, const QString &why);
void hide(QLabel *line);

} // namespace emptyline
