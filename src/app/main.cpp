#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentidy"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zentidy"));
    window.resize(960, 640);
    window.show();
    return app.exec();
}
