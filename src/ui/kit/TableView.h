#pragma once

#include "ui/kit/KitItemView.h"

#include <QTableView>

// A one-column table over a kit list (a TableDataSource): rows are the
// list's cells, painted on the list's row views, at the list's heights.
// Screens register the cells their lists ask for, as an interface file
// would hold them, and connect the cells' controls to themselves; in such
// an action `rowForView(sender)` tells the row.
class TableView : public KitItemView<QTableView>
{
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr);

    // A row whose cell the pointer is over, or -1.
    int hoveredRow() const;

    // Buttons in a row take their click at once.
    bool validateProposedFirstResponder(QWidget *responder, QEvent *event) override;
};
