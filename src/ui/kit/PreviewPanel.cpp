/*
 * Shows the data source's first item on one of three stacked pages: picture, text or file
 * information. reloadData() fetches the item and show() picks the page, falling back to
 * information when the file is neither a readable picture nor a text that opens. Pictures make a
 * round trip: a pool thread decodes them, a queued call brings them back, and pictureDecoded()
 * compares the generation taken in show() with the current one. m_kind tells which page is valid
 * and steers shownText() and shownPicture().
 */
#include "ui/kit/PreviewPanel.h"

#include "core/ByteCount.h"
#include "core/SwitchLanguageService.h"
#include "platform/Appearance.h"
#include "ui/kit/UIInfo.h"
#include "ui/kit/UIUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// A QPointer, so that a deleted panel reads as null and the next use makes a new one.
QPointer<PreviewPanel> g_panel;
constexpr QSize kPictureBox(720, 540);

bool isText(const QFileInfo &file)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    return type.inherits(QStringLiteral("text/plain"));
}

QString localized(const char *english)
{
    return SwitchLanguageService::getLocalString(QString::fromLatin1(english));
}

// Reads a picture at most the size of the panel's box; runs in the pool.
QImage decodePicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A 4000 x 3000 picture is scaled to 720 x 540 and a 1440 x 540 one to 720 x 270. Smaller
    // pictures keep their size, and so does one whose format tells no size in advance.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kPictureBox.width() || size.height() > kPictureBox.height()))
        reader.setScaledSize(size.scaled(kPictureBox, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

PreviewPanel *PreviewPanel::sharedPreviewPanel()
{
    if (!g_panel)
        g_panel = new PreviewPanel;
    return g_panel;
}

PreviewPanel *PreviewPanel::existingPanel()
{
    return g_panel;
}

PreviewPanel::PreviewPanel(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // The application may quit when its last other window closes, even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(localized("Preview"));
    // The extra 24 pixels are the layout's margins of 12 on each side, which leaves the stack
    // exactly 720 x 540.
    resize(kPictureBox + QSize(24, 24));
    m_stack = new QStackedWidget(this);
    m_picture = new QLabel(m_stack);
    m_picture->setAlignment(Qt::AlignCenter);
    // The picture never holds the window open wider than the user made it.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_text = new QPlainTextEdit(m_stack);
    m_text->setReadOnly(true);
    auto *info = new QWidget(m_stack);
    m_icon = new QLabel(info);
    m_icon->setAlignment(Qt::AlignCenter);
    m_info = new QLabel(info);
    m_info->setAlignment(Qt::AlignCenter);
    // A file name that looks like markup is shown as it is.
    m_info->setTextFormat(Qt::PlainText);
    m_info->setWordWrap(true);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->addStretch();
    infoLayout->addWidget(m_icon);
    infoLayout->addWidget(m_info);
    infoLayout->addStretch();
    m_stack->addWidget(m_picture);
    m_stack->addWidget(m_text);
    m_stack->addWidget(info);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_stack);
    applyTheme();
    // The window controllers switch the theme's mode; the panel follows.
    connect(&Appearance::shared(), &Appearance::effectiveAppearanceChanged, this, [this] { applyTheme(); });
}

void PreviewPanel::applyTheme()
{
    const QColor background = UIInfo::nsColor(QStringLiteral("clean_main_bg_color"));
    const MyUI text = UIInfo::nsMyUI(QStringLiteral("table_title_font"));
    QPalette p = palette();
    // The text page paints its background in Base, not Window, so both roles take the colour.
    for (const auto role : {QPalette::Window, QPalette::Base})
        p.setColor(role, background);
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        p.setColor(role, text.color());
    setPalette(p);
    setAutoFillBackground(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_info->setFont(UIUtil::fontOf(text));
}

void PreviewPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        hide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QPixmap PreviewPanel::shownPicture() const
{
    return m_kind == Kind::Picture ? m_picture->pixmap() : QPixmap();
}

void PreviewPanel::setDataSource(PreviewPanelDataSource *dataSource)
{
    // A plain pointer, not owned; the new source's item shows only after reloadData().
    m_dataSource = dataSource;
}

void PreviewPanel::setDelegate(PreviewPanelDelegate *delegate)
{
    m_delegate = delegate;
}

void PreviewPanel::forget(const void *object)
{
    // The addresses compared are those of the interface parts. An object with several bases has to
    // be passed as its interface pointer, and one that plays both roles needs a call for each.
    if (static_cast<const void *>(m_dataSource) == object)
        m_dataSource = nullptr;
    if (static_cast<const void *>(m_delegate) == object)
        m_delegate = nullptr;
}

void PreviewPanel::makeKeyAndOrderFront(QObject *)
{
    reloadData();
    // Qualified because show(const QUrl &) hides the base's show().
    QWidget::show();
    raise();
    activateWindow();
}

void PreviewPanel::reloadData()
{
    if (!m_dataSource || m_dataSource->numberOfPreviewItems(this) < 1) {
        // The generation stays as it is; a picture still being decoded is dropped because the kind
        // is no longer Picture.
        m_kind = Kind::None;
        m_item = QUrl();
        return;
    }
    show(m_dataSource->previewItemAt(this, 0));
}

QString PreviewPanel::shownText() const
{
    switch (m_kind) {
    case Kind::Text: return m_text->toPlainText();
    case Kind::Info: return m_info->text();
    default: return {};
    }
}

void PreviewPanel::show(const QUrl &item)
{
    m_item = item;
    const quint64 generation = ++m_generation;
    const QFileInfo file(item.toLocalFile());
    setWindowTitle(file.fileName().isEmpty() ? localized("Preview") : file.fileName());

    if (file.isFile()) {
        // Only the header is read here; the picture itself is decoded in
        // the pool and handed back to this thread.
        if (QImageReader(file.filePath()).canRead()) {
            // The previous picture must not stand in for the new one while that is decoded.
            m_picture->clear();
            m_stack->setCurrentWidget(m_picture);
            m_kind = Kind::Picture;
            QPointer<PreviewPanel> panel(this);
            const QString path = file.filePath();
            QThreadPool::globalInstance()->start([panel, generation, path] {
                const QImage image = decodePicture(path);
                // Posted to the application object, since the panel may be gone by now; the
                // pointer is tested on the interface thread, where widgets are deleted.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [panel, generation, image] {
                        if (panel)
                            panel->pictureDecoded(generation, image);
                    },
                    Qt::QueuedConnection);
            });
            return;
        }
        if (isText(file)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly)) {
                m_text->setPlainText(QString::fromUtf8(f.read(kTextPreviewBytes)));
                m_stack->setCurrentWidget(m_text);
                m_kind = Kind::Text;
                return;
            }
        }
    }
    showInfo(file);
}

void PreviewPanel::pictureDecoded(quint64 generation, const QImage &image)
{
    // With item A at generation 1 and B at 2, A's late picture arrives with 1 and is dropped.
    if (generation != m_generation || m_kind != Kind::Picture)
        return;
    // A readable header doesn't promise a readable picture.
    if (image.isNull()) {
        showInfo(QFileInfo(m_item.toLocalFile()));
        return;
    }
    m_picture->setPixmap(QPixmap::fromImage(image));
}

void PreviewPanel::showInfo(const QFileInfo &file)
{
    const QLocale locale;
    QStringList lines{file.fileName()};
    if (file.exists()) {
        // Folders get no size line, and a missing file shows its name alone.
        if (file.isFile())
            lines << ByteCount::string(file.size());
        // Some file systems record no creation time.
        if (file.birthTime().isValid())
            lines << localized("Created: %1").arg(locale.toString(file.birthTime(), QLocale::ShortFormat));
        lines << localized("Modified: %1").arg(locale.toString(file.lastModified(), QLocale::ShortFormat));
    }
    m_icon->setPixmap(QFileIconProvider().icon(file).pixmap(128, 128));
    m_info->setText(lines.join(QLatin1Char('\n')));
    m_stack->setCurrentWidget(m_info->parentWidget());
    m_kind = Kind::Info;
}
