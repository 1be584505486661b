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
    /// Forgets every layout (the font changed).
    void Clear() { labels_.clear(); }

private:
    QHash<QString, QStaticText> labels_;
};

}  // namespace pidmodel
