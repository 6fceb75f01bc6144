#include "ui/kit/PreviewPanel.h"

#include "core/ByteCount.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPointer<PreviewPanel> g_panel;
constexpr QSize kPictureBox(720, 540);

bool isText(const QFileInfo &file)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    return type.inherits(QStringLiteral("text/plain"));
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
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Preview"));
    resize(kPictureBox + QSize(24, 24));
    m_stack = new QStackedWidget(this);
    m_picture = new QLabel(m_stack);
    m_picture->setAlignment(Qt::AlignCenter);
    m_text = new QPlainTextEdit(m_stack);
    m_text->setReadOnly(true);
    auto *info = new QWidget(m_stack);
    m_icon = new QLabel(info);
    m_icon->setAlignment(Qt::AlignCenter);
    m_info = new QLabel(info);
    m_info->setAlignment(Qt::AlignCenter);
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
}

void PreviewPanel::setDataSource(PreviewPanelDataSource *dataSource)
{
    m_dataSource = dataSource;
}

void PreviewPanel::setDelegate(PreviewPanelDelegate *delegate)
{
    m_delegate = delegate;
}

void PreviewPanel::forget(const void *object)
{
    if (static_cast<const void *>(m_dataSource) == object)
        m_dataSource = nullptr;
    if (static_cast<const void *>(m_delegate) == object)
        m_delegate = nullptr;
}

void PreviewPanel::makeKeyAndOrderFront(QObject *)
{
    reloadData();
    QWidget::show();
    raise();
    activateWindow();
}

void PreviewPanel::reloadData()
{
    if (!m_dataSource || m_dataSource->numberOfPreviewItems(this) < 1) {
        m_kind = Kind::None;
        m_item = QUrl();
        return;
    }
    show(m_dataSource->previewItemAt(this, 0));
}

QString PreviewPanel::shownText() const
{
    switch (m_kind) {
    case Kind::Text:
        return m_text->toPlainText();
    case Kind::Info:
        return m_info->text();
    default:
        return {};
    }
}

void PreviewPanel::show(const QUrl &item)
{
    m_item = item;
    const QFileInfo file(item.toLocalFile());
    setWindowTitle(file.fileName().isEmpty() ? QStringLiteral("Preview") : file.fileName());

    if (file.isFile()) {
        QImageReader reader(file.filePath());
        reader.setAutoTransform(true);
        if (reader.canRead()) {
            const QSize size = reader.size();
            if (size.isValid() && (size.width() > kPictureBox.width() || size.height() > kPictureBox.height()))
                reader.setScaledSize(size.scaled(kPictureBox, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            if (!image.isNull()) {
                m_picture->setPixmap(QPixmap::fromImage(image));
                m_stack->setCurrentWidget(m_picture);
                m_kind = Kind::Picture;
                return;
            }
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

    const QLocale locale;
    QStringList lines{file.fileName()};
    if (file.exists()) {
        if (file.isFile())
            lines << ByteCount::string(file.size());
        if (file.birthTime().isValid())
            lines << QStringLiteral("Created: %1").arg(locale.toString(file.birthTime(), QLocale::ShortFormat));
        lines << QStringLiteral("Modified: %1").arg(locale.toString(file.lastModified(), QLocale::ShortFormat));
    }
    m_icon->setPixmap(QFileIconProvider().icon(file).pixmap(128, 128));
    m_info->setText(lines.join(QLatin1Char('\n')));
    m_stack->setCurrentWidget(m_info->parentWidget());
    m_kind = Kind::Info;
}
