#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QString>

#include <string>

namespace testsupport {

// Collects what the "zentidy" log category says at debug level while it
// lives (that level is switched on for the time), one line feed after each.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&mutex());
        text().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("zentidy.debug=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::string lines() const
    {
        QMutexLocker lock(&mutex());
        return text();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg || qstrcmp(context.category, "zentidy") != 0)
            return;
        QMutexLocker lock(&mutex());
        text() += message.toStdString() + '\n';
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static std::string &text()
    {
        static std::string t;
        return t;
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
