#pragma once

#include <QList>
#include <QRect>

class DrawCyclesView;
class QLabel;
class QObject;
class QPropertyAnimation;
class QWidget;
class ScanAnimationView;

// The ring block of the scan screens (cleaning features and the tools that
// scan first): gradient rings and discs, the middle plate with its progress
// sweep, the picture's move when a scan starts, and the category rows.
namespace ScanRings {

struct Views {
    DrawCyclesView *plate = nullptr;
    ScanAnimationView *sweep = nullptr;
};

// A transparent label named `name`.
QLabel *label(QWidget *parent, const char *name);

// Empties `background` of widgets and draws the rings into it; the sweep is
// built empty on the plate.
Views draw(QWidget *background);

// The picture shrinks to 0.9 about its lower-left corner while that corner
// rises to 40 points under the middle; the animation deletes itself.
QPropertyAnimation *shrinkPicture(QWidget *picture, const QRect &rest, QObject *owner);

// A category row: its dot, its title and its size, shown.
QList<QWidget *> categoryRow(QWidget *parent);

// Gives the rows the theme's current colours and fonts.
void restyleRows(const QList<QList<QWidget *>> &rows, Qt::Alignment sizeAlignment);

// "Complete" under a ring: the percentage's colour at the page title's
// size, the size the word has where a ring holds it, not the percentage's
// large figures.
void styleCompleteWord(QLabel *label);

} // namespace ScanRings
