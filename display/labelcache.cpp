/*
 * Lays out a text on first use and draws it from the cache afterwards, with Draw and Width sharing
 * the entries through Find; the text alone is the key, so Clear must be called when the font
 * changes.
 */
#include "display/labelcache.h"

#include <QFontMetrics>
#include <QPainter>

namespace pidmodel {

// The reference lasts only until the next Find, which may clear or rehash the table.
LabelCache::Label& LabelCache::Find(const QPainter& painter, const QString& text)
{
    constexpr int kMostLabels = 512;
    auto label = labels_.find(text);
    if (label == labels_.end()) {
        // The 513th distinct text empties the cache, so changing texts cannot grow it without end.
        if (labels_.size() >= kMostLabels) {
            labels_.clear();
        }
        label = labels_.insert(text, Label{QStaticText(text), 0});
        label->text.setTextFormat(Qt::PlainText);
        label->text.prepare(QTransform(), painter.font());
        label->width = painter.fontMetrics().horizontalAdvance(text);
    }
    return *label;
}

int LabelCache::Width(const QPainter& painter, const QString& text)
{
    return Find(painter, text).width;
}

void LabelCache::Draw(QPainter& painter, const QRect& box, Qt::Alignment alignment,
                      const QString& text)
{
    const QStaticText& label = Find(painter, text).text;
    const QSizeF size = label.size();
    double x = box.left();
    if (alignment & Qt::AlignRight) {
        // QRect::right() is left + width − 1, hence the + 1: left 10, width 50 and a label 20 wide
        // give x = 40.
        x = box.right() + 1 - size.width();
    } else if (alignment & Qt::AlignHCenter) {
        x = box.left() + (box.width() - size.width()) / 2;
    }
    double y = box.top();
    if (alignment & Qt::AlignVCenter) {
        y = box.top() + (box.height() - size.height()) / 2;
    }
    painter.drawStaticText(QPointF(x, y), label);
}

}  // namespace pidmodel
