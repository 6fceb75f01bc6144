#pragma once

#include "ui/viewfiles/JPQuickLookItem.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// The inline preview of the View Files screen: a picture scaled to fit,
// the beginning of a text, or for anything else (a folder too) its icon
// and title. It never takes the keyboard focus.
class MyQLPreviewView : public QWidget
{
    Q_OBJECT
public:
    enum class Style { normal, compact };
    MyQLPreviewView(const QRect &frame, Style style, QWidget *parent = nullptr);

    std::optional<JPQuickLookItem> previewItem;
    void refreshPreviewItem();

    enum class Kind { None, Picture, Text, Icon };
    Kind shownKind() const { return m_kind; }
    QString shownTitle() const;

    static constexpr qint64 kTextBytes = 64 * 1024;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture();

    QStackedWidget *m_stack = nullptr;
    QLabel *m_picture = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QImage m_image;
    Kind m_kind = Kind::None;
};
