#pragma once

#include "ui/kit/AttributedString.h"
#include "ui/kit/Layer.h"
#include "ui/kit/MyUI.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QWidget;

// Styling from theme entries, gradient layers, text measuring and the
// application's standard questions. Main thread only.
class UIUtil
{
public:
    UIUtil() = delete;

    // --- fonts ---
    // The entry's font, or the application's font at the entry's size when
    // its family is not installed.
    static QFont fontOf(const MyUI &myui);
    static bool hasFont(const MyUI &myui);

    // --- styling of controls ---
    // Title in the entry's colour and font, centred; the bezel becomes
    // textured square. With `addBgColor`, or when the entry's button alpha
    // is above 0, the button's layer background becomes the button colour.
    static void setBtnAttribute(QAbstractButton *btn, const QString &title, const MyUI &myui, bool addBgColor = false);
    // The field's current text in the entry's colour and font; the forms
    // with an alignment add a paragraph style, the last one a tail indent.
    static void setTextAttribute(QLabel *txt, const MyUI &myui);
    static void setTextAttribute(QLabel *txt, const MyUI &myui, Qt::Alignment fontStyle);
    static void setTextAttribute(QLabel *txt, const MyUI &myui, Qt::Alignment fontStyle, int tailIndent);
    static void setTextAttribute(QLineEdit *txt, const MyUI &myui, Qt::Alignment fontStyle);
    // Plain text, colour and font set as properties.
    static void setTextAttribute(QLabel *txt, const QString &title, const MyUI &myui);
    // As setTextAttribute(txt, myui); the text argument is not used.
    static void setTextAttribute(QLabel *txt, const MyUI &myui, const QString &fontStyle);
    static void setMenuAttribute(QAction *menu, const QString &title, const MyUI &myui);
    // A pop-up menu (the lists' sort menu) in the kit's look for the
    // current theme mode: rounded like the search field beside it, the
    // theme's text and border colours, a rounded list of choices.
    static void setPopUpStyle(QComboBox *popUp);

    // --- attributed texts ---
    static AttributedString getStringAttribute(const QString &title, const MyUI &myui, Qt::Alignment fontStyle);
    static TextAttributes getAttribute(const MyUI &myui, Qt::Alignment fontStyle);
    static AttributedString setAttributedString(const QString &string, const QString &style, double size,
                                                const QColor &stringColor = Qt::white);
    // Shows an attributed text in a label (font, colours, paragraph style).
    static void setAttributedValue(QLabel *txt, const AttributedString &value);

    // --- gradient layers (unit points, y up) ---
    static GradientLayer getLayer(const QRectF &rect, const QList<QColor> &color);
    static GradientLayer getLayer(const QRectF &rect, const QList<QColor> &color, const QList<double> &localtions);
    static GradientLayer getLayer(const QRectF &rect, const QList<QColor> &color, const QList<double> &localtions,
                                  const QPointF &startPoint, const QPointF &endPoint);

    // The width of `title` in the font of theme key `uiname`, on one line.
    static double getTextWidth(const QString &uiname, const QString &title);

    // --- standard questions ---
    struct Alert {
        enum class Style { Warning, Informational, Critical };
        Style style = Style::Warning;
        QString messageText;
        QString informativeText;
        QStringList buttons;     // first button first (the rightmost)
        int returnKeyButton = 0; // the button Return presses; -1: none
        QString iconName;        // a bundle image in place of the style's icon
    };
    // Shows the alert modally and returns the index of the pressed button.
    static int runModal(const Alert &alert);
    // The message box `runModal` runs, built but not shown: a rounded
    // panel in the theme of the current mode, with rounded buttons.
    static std::unique_ptr<QMessageBox> makeMessageBox(const Alert &alert, QWidget *parent = nullptr);

    // Warning style; "Confirm" then "Cancel", both through the edition's
    // settings and the translation; Return presses "Cancel". True only for
    // "Confirm".
    static bool dialogOKCancel(const QString &question, const QString &text);
    // Informational; one "Confirmation" button; true when it was pressed.
    static bool dialogAlert(const QString &title, const QString &text);
    // "ERROR" / "This category is empty!" with one "OK", as they stand.
    static void showEmptyInfoModule();
    // Reveal failures, with the application icon and one "OK", as they stand.
    static void showOpenFileFail();
    static void showCannotOpenFile();

    // Opens a web or mail address with the user's program for it; when none
    // takes it, an alert tells the address, to be copied. An address that is
    // not one opens nothing. Every link of the application goes here.
    static void openLink(const QUrl &url);
    // Shows the file selected in the file manager; when none shows it, an
    // alert tells where it is.
    static void showFile(const QString &path);

    // Tests answer the alerts instead of a modal loop: the presenter gets
    // the alert and returns the index of the button it pressed.
    using DialogPresenter = std::function<int(const Alert &alert)>;
    static void setDialogPresenterForTesting(DialogPresenter presenter);
};
