#include "ui/shell/FolderEventMonitor.h"

FolderEventMonitor::FolderEventMonitor(QString trash) : m_trash(std::move(trash)) {}

void FolderEventMonitor::stopWatchStream()
{
    m_watching = false;
}
