#pragma once

#include "ui/kit/MyUI.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;

// Styling from theme entries, and the two standard questions.
class UIUtil
{
public:
    UIUtil() = delete;

    // The entry's font, or the application's font at the entry's size when
    // no font of that family is installed. Theme sizes are points of a
    // 72-dpi screen, so they become pixel sizes.
    static QFont fontOf(const MyUI &myui);
    static bool hasFont(const MyUI &myui);

    // Title in the entry's font and text colour, centred; the entry's button
    // colour as background when its alpha is above 0.
    static void setBtnAttribute(QAbstractButton *btn, const QString &title, const MyUI &myui,
                                bool addBgColor = false);
    // The label's current text in the entry's font and colour, with the alignment.
    static void setTextAttribute(QLabel *txt, const MyUI &myui, Qt::Alignment fontStyle = Qt::AlignLeft);

    // A gradient over `rect` between two points given in unit coordinates
    // with the origin at the bottom left, as the theme's gradients are drawn.
    static QLinearGradient getLayer(const QRectF &rect, const QList<QColor> &color, const QList<double> &localtions,
                                    const QPointF &startPoint, const QPointF &endPoint);

    // Warning-style question with "Confirm" and "Cancel" (Return presses
    // "Cancel"); true only for "Confirm".
    static bool dialogOKCancel(const QString &question, const QString &text);
    // Informational message with one "Confirmation" button; true when pressed.
    static bool dialogAlert(const QString &title, const QString &text);

    // Tests answer the questions instead of a modal loop: the presenter gets
    // the kind ("OKCancel" or "Alert"), the title, the text and the button
    // titles, and returns the index of the pressed button.
    using DialogPresenter = std::function<int(const QString &kind, const QString &title, const QString &text,
                                              const QStringList &buttons)>;
    static void setDialogPresenterForTesting(DialogPresenter presenter);
};
