/*
 * Turns a request into a QFileDialog opened without blocking, and hands the result to the
 * completion from the dialog's finished signal. A presenter, once set, takes each request instead,
 * and no dialog is made.
 */
#include "ui/kit/OpenPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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
    // The process's working folder means nothing to a user who started it from a menu.
    dialog->setDirectory(!request.directory.isEmpty() && QFileInfo(request.directory).isDir() ? request.directory
                                                                                              : QDir::homePath());
    if (request.canChooseDirectories && !request.canChooseFiles) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        // Files win when both kinds are allowed; multiple selection counts in this branch alone.
        dialog->setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // The signal comes for accept and cancel alike, before the dialog's delayed deletion, so its
    // selection can still be read.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion](int result) {
        if (completion)
            completion(result == QDialog::Accepted, dialog->selectedUrls());
    });
    dialog->open();
}

void OpenPanel::setPresenterForTesting(Presenter presenter)
{
    // An empty function brings the dialog back.
    g_presenter = std::move(presenter);
}
