// Text drawn on a chart at every frame, its layout kept from one frame to the
// next.
#pragma once

#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QString>

class QPainter;

namespace pidmodel {

class LabelCache {
public:
    /// Draws `text` aligned in `box`; its layout is kept for the next frames.
    void Draw(QPainter& painter, const QRect& box, Qt::Alignment alignment, const QString& text);
    /// How wide `text` is in `painter`'s font, logical pixels, as
    /// `QFontMetrics::horizontalAdvance` says; kept with its layout.
    [[nodiscard]] int Width(const QPainter& painter, const QString& text);
    /// Forgets every layout (the font changed).
    void Clear() { labels_.clear(); }

private:
    struct Label {
        QStaticText text;
        int width = 0;  ///< its advance, logical pixels
    };
    // The label of `text`, laid out in `painter`'s font on first use.
    Label& Find(const QPainter& painter, const QString& text);

    QHash<QString, Label> labels_;
};

}  // namespace pidmodel
