#include "ui/kit/OpenPanel.h"

#include <QDir>
#include <QFileDialog>

namespace {
OpenPanel::Presenter g_presenter;
}

void OpenPanel::beginSheet(QWidget *window, const Request &request, Completion completion)
{
    if (g_presenter) {
        g_presenter(request, completion);
        return;
    }
    auto *dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setDirectory(request.directory.isEmpty() ? QDir::currentPath() : request.directory);
    if (request.canChooseDirectories && !request.canChooseFiles) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion](int result) {
        if (completion)
            completion(result == QDialog::Accepted, dialog->selectedUrls());
    });
    dialog->open();
}

void OpenPanel::setPresenterForTesting(Presenter presenter)
{
    g_presenter = std::move(presenter);
}
