/*
 * Turns the item set by the caller into one of three pages, tried in order: a picture, the start
 * of a text, or an icon. The caller fills previewItem and then calls refreshPreviewItem, since
 * nothing here watches the item or the file for changes. The decoded image is kept between calls,
 * so a resize rescales it without reading the file again.
 */
#include "ui/viewfiles/MyQLPreviewView.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

MyQLPreviewView::MyQLPreviewView(const QRect &frame, Style, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyQLPreviewView"));
    setGeometry(frame);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_stack = new QStackedWidget(this);
    m_picture = new QLabel(m_stack);
    m_picture->setAlignment(Qt::AlignCenter);
    m_text = new QPlainTextEdit(m_stack);
    m_text->setReadOnly(true);
    m_text->setFocusPolicy(Qt::NoFocus);
    auto *iconPage = new QWidget(m_stack);
    auto *iconLayout = new QVBoxLayout(iconPage);
    m_icon = new QLabel(iconPage);
    m_icon->setAlignment(Qt::AlignCenter);
    iconLayout->addStretch(1);
    iconLayout->addWidget(m_icon);
    iconLayout->addStretch(1);
    // The order of these three calls fixes the page numbers refreshPreviewItem switches to: 0
    // picture, 1 text, 2 icon.
    m_stack->addWidget(m_picture);
    m_stack->addWidget(m_text);
    m_stack->addWidget(iconPage);
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_title);
}

QString MyQLPreviewView::shownTitle() const
{
    return m_title->text();
}

void MyQLPreviewView::refreshPreviewItem()
{
    // Clearing the old state first means that an item without a URL ends as Kind::None, and a
    // later resize redraws nothing.
    m_kind = Kind::None;
    m_image = QImage();
    m_title->setText(previewItem && previewItem->previewItemTitle ? *previewItem->previewItemTitle : QString());
    if (!previewItem || !previewItem->previewItemURL)
        return;
    const QFileInfo item(previewItem->previewItemURL->toLocalFile());
    if (item.isFile()) {
        QImageReader reader(item.absoluteFilePath());
        if (reader.canRead()) {
            // Decoded no larger than the panel needs.
            const QSize size = reader.size();
            // An empty stack size falls back to 800 x 800, where a 4000 x 3000 picture is decoded
            // at 800 x 600. Smaller pictures keep their own size.
            const QSize room = m_stack->size().isEmpty() ? QSize(800, 800) : m_stack->size();
            if (size.isValid() && (size.width() > room.width() || size.height() > room.height()))
                reader.setScaledSize(size.scaled(room, Qt::KeepAspectRatio));
            m_image = reader.read();
        }
        // canRead does not promise a full decode; a damaged picture leaves the image null and goes
        // on to the text and icon cases.
        if (!m_image.isNull()) {
            m_kind = Kind::Picture;
            showPicture();
            m_stack->setCurrentIndex(0);
            return;
        }
        const QMimeType type = QMimeDatabase().mimeTypeForFile(item);
        if (type.inherits(QStringLiteral("text/plain"))) {
            QFile file(item.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) {
                m_text->setPlainText(QString::fromUtf8(file.read(kTextBytes)));
                m_kind = Kind::Text;
                m_stack->setCurrentIndex(1);
                return;
            }
        }
    }
    // Reached by folders, by files that are neither picture nor text, and by texts that cannot be
    // opened.
    m_icon->setPixmap(QFileIconProvider().icon(item).pixmap(128, 128));
    m_kind = Kind::Icon;
    m_stack->setCurrentIndex(2);
}

void MyQLPreviewView::showPicture()
{
    if (m_image.isNull())
        return;
    // Scaling starts from m_image each time, so repeated resizes do not add blur. Pictures are
    // only shrunk, never enlarged.
    const QSize room = m_stack->size().isEmpty() ? m_image.size() : m_stack->size();
    QPixmap pixmap = QPixmap::fromImage(m_image);
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_picture->setPixmap(pixmap);
}

void MyQLPreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_kind == Kind::Picture)
        showPicture();
}
