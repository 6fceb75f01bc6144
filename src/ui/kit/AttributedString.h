#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QSizeF>
#include <QString>

#include <optional>

// Text attributes as the styling helpers build them: a foreground colour,
// a font, an optional paragraph style (alignment and tail indent) and an
// optional background colour.
struct TextAttributes {
    QColor foregroundColor = Qt::black;
    QFont font;
    // The paragraph style; without one the text takes its view's alignment.
    std::optional<Qt::Alignment> alignment;
    // Points; positive: the line ends this far from the leading edge;
    // negative: this far before the trailing edge; 0: no indent.
    int tailIndent = 0;
    std::optional<QColor> backgroundColor;
};

struct AttributedString {
    QString string;
    TextAttributes attributes;

    bool isEmpty() const { return string.isEmpty(); }
    // The natural size of the text in its font, on one line.
    QSizeF size() const
    {
        const QFontMetricsF metrics(attributes.font);
        return {metrics.horizontalAdvance(string), metrics.height()};
    }
};
