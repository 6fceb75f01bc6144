#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// The file chooser, shown as a sheet on a window.
class OpenPanel
{
public:
    OpenPanel() = delete;

    struct Request {
        bool canChooseFiles = true;
        bool canChooseDirectories = false;
        bool allowsMultipleSelection = false;
        QString directory; // empty or missing: the home folder
    };
    // `ok` is true when the user confirmed; `urls` holds the choice.
    using Completion = std::function<void(bool ok, const QList<QUrl> &urls)>;

    // Shows the chooser window-modal on `window` (on its own when null) and
    // calls `completion` once when it ends.
    static void beginSheet(QWidget *window, const Request &request, Completion completion);

    // Tests answer the chooser instead of showing it.
    using Presenter = std::function<void(const Request &request, const Completion &completion)>;
    static void setPresenterForTesting(Presenter presenter);
};
