#pragma once

#include "ui/kit/DetailCategoryDD.h"
#include "ui/kit/DetailDetailDD.h"
#include "ui/kit/DetailOpenFileBtnView.h"

#include <QUrl>

#include <optional>

class Button;

// The privacy result screen's two lists: the browsers (one category each)
// on the left, the chosen browser's kinds of trace and their traces on the
// right.

// The browser list: the category list as it is; choosing a row makes it the
// screen's current browser.
class PrivacyDetailCategoryDD : public DetailCategoryDD
{
public:
    PrivacyDetailCategoryDD(QList<CategoryInfo> categories, QString cellName, DetailCategoryDDProtocol *selectRow,
                            QObject *parent = nullptr);
};

// The trace row's title: a click on it does nothing (the row's button
// reveals or opens what the trace points at).
class PrivacyDetailDetailTitleTextField : public DetailDetailPathTextField
{
    Q_OBJECT
public:
    explicit PrivacyDetailDetailTitleTextField(QWidget *parent = nullptr);

protected:
    void mouseDown() override {}
};

// A kind's or a trace's row: check box, title, size, the reveal/open button
// (visits, searches and downloaded files) and the rounded background that
// follows the check box.
class PrivacyDetailCellView : public TableCellView
{
    Q_OBJECT
public:
    explicit PrivacyDetailCellView(QWidget *parent = nullptr);

    QPointer<CheckBtn> checkBtn;
    QPointer<PrivacyDetailDetailTitleTextField> titleTextField;
    QPointer<Button> watchPathBtn;
    QPointer<QLabel> sizeTextField;
    QPointer<View> backgroundView;
    std::optional<QUrl> path;

    // Shows an existing file in the file manager, else opens the address
    // with its default handler; tells the user when neither works.
    virtual void watchPathAction();
    void layoutSubviews() override;
};

// The trace outline: a reload keeps the given order (a chosen sort applies
// until the next reload), a title longer than 40 UTF-16 units is cut, and a
// kind whose database was held (the running browser, another program at
// the erase) says so.
class PrivacyDetailDetailDD : public DetailDetailDD
{
public:
    PrivacyDetailDetailDD(QList<DetailInfoRef> details, QString cellName, QWidget *controller,
                          QObject *parent = nullptr);

    void reloadDetails(const QList<DetailInfoRef> &details) override;
    QWidget *viewForItem(OutlineView *outlineView, const DetailInfo *item) override;

    // The title a row shows for `item`.
    static QString shownTitle(const DetailInfo &item);
    // The note after a kind the browser held (a strings-table key).
    static QString heldNote() { return QStringLiteral("in use by the browser: quit it and scan again"); }
    // The note after a kind whose database another program held at the
    // erase (a strings-table key).
    static QString inUseNote() { return QStringLiteral("in use by another program: close it and clean again"); }
    // The note after a kind of which the disk refused a write or removal at
    // the erase, by its errno (a strings-table key).
    static QString failedNote(int error);
    // The note a held kind shows (a strings-table key); empty for one not held.
    static QString heldNoteFor(const DetailInfo &item);
    static constexpr int kTitleLength = 40;
};
