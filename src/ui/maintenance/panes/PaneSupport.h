#pragma once

#include <QString>

class QLabel;
class QWidget;
class ToolKitSuperViewController;

// What the three panes share: where they sit in the maintenance window and
// how their text fields look.
namespace PaneSupport {

// The workspace's selected category (the pane's parent's parent, owner of
// the category list); `fallback` outside the workspace.
int categoryIndex(const ToolKitSuperViewController *pane, int fallback);
// The category's title or description in the window's feature record;
// empty when the window, the feature or the index is missing.
QString categoryTitle(const ToolKitSuperViewController *pane, int index);
QString categoryDescription(const ToolKitSuperViewController *pane, int index);
// A read-only, borderless, clear text field with the looked-up text in the
// theme entry's look, left-aligned.
QLabel *textField(QWidget *parent, const QString &key, const QString &themeEntry);
void setText(QLabel *field, const QString &key, const QString &themeEntry, bool lookUp = true);
// Hides and removes every child widget.
void removeSubviews(QWidget *container);
// Paints the widget's background in a theme colour.
void setBackground(QWidget *view, const QString &colorEntry);
// The panes' own background: the workspace's right-hand side.
inline const char *kPaneBackground = "clean_junkfile_detail_right_table_color";

} // namespace PaneSupport
