#pragma once

#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QFileInfo;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class PreviewPanel;

// What the preview panel asks of whoever shows an item in it.
class PreviewPanelDataSource
{
public:
    virtual ~PreviewPanelDataSource() = default;
    virtual int numberOfPreviewItems(PreviewPanel *panel) = 0;
    virtual QUrl previewItemAt(PreviewPanel *panel, int index) = 0;
};

// The panel's delegate role; the kit's widgets take it without adding
// behaviour.
class PreviewPanelDelegate
{
public:
    virtual ~PreviewPanelDelegate() = default;
};

// The one shared, non-modal preview window: a picture scaled to fit, the
// beginning of a text, or for anything else its icon, name, size and dates.
// Pictures are decoded away from the interface thread (already scaled to
// the panel); Esc and Space close the panel. It wears the theme of the
// current appearance.
class PreviewPanel : public QWidget
{
    Q_OBJECT
public:
    // Made on first use; lives for the run.
    static PreviewPanel *sharedPreviewPanel();
    // The shared panel when it has been made, else null.
    static PreviewPanel *existingPanel();

    PreviewPanelDataSource *dataSource() const { return m_dataSource; }
    PreviewPanelDelegate *delegate() const { return m_delegate; }
    void setDataSource(PreviewPanelDataSource *dataSource);
    void setDelegate(PreviewPanelDelegate *delegate);
    // A data source or delegate that goes away lets go of the panel.
    void forget(const void *object);

    // Shows the first item of the data source and brings the panel forward.
    void makeKeyAndOrderFront(QObject *sender);
    void reloadData();

    // What the panel shows now.
    enum class Kind { None, Picture, Text, Info };
    Kind shownKind() const { return m_kind; }
    QUrl shownItem() const { return m_item; }
    QString shownText() const;
    // The decoded picture, null until its decoding has come back.
    QPixmap shownPicture() const;

    static constexpr qint64 kTextPreviewBytes = 64 * 1024;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    explicit PreviewPanel(QWidget *parent = nullptr);
    void show(const QUrl &item);
    void showInfo(const QFileInfo &file);
    void pictureDecoded(quint64 generation, const QImage &image);
    void applyTheme();

    PreviewPanelDataSource *m_dataSource = nullptr;
    PreviewPanelDelegate *m_delegate = nullptr;
    Kind m_kind = Kind::None;
    QUrl m_item;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_picture = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_info = nullptr;
    // Each shown item has its number: a late picture of an earlier one is dropped.
    quint64 m_generation = 0;
};
