// A lesson's Markdown on screen: its text as text, and images from the
// lesson's own folder only, each read within bounds.
#pragma once

#include <QTextBrowser>

namespace pidmodel {

/// The largest image file a lesson's text shows, bytes: 16 MiB.
inline constexpr qint64 kMostImageBytes = qint64{16} << 20;
/// The most pixels an image of a lesson's text may decode to: 16 Mpx, which
/// takes 64 MiB as 32-bit colour.
inline constexpr qint64 kMostImagePixels = qint64{16} << 20;

/// A lesson's Markdown, shown as text: any HTML in it stays text, no link
/// is followed, and the only resource it loads is an image named plainly (no
/// folder, no ".."), that is a regular file in the lesson's own folder once
/// links are resolved, within `kMostImageBytes` and `kMostImagePixels`.
/// Every other image shows as an empty one, and nothing is read for it.
class LessonTextView : public QTextBrowser {
    Q_OBJECT

public:
    explicit LessonTextView(QWidget* parent = nullptr);
    void SetFolder(const QString& folder) { folder_ = folder; }
    /// Shows `markdown`, any HTML in it as text.
    void ShowMarkdown(const QString& markdown);
    /// The image `name` names, or an empty image: never nothing, since
    /// nothing would let the document read the name itself.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    [[nodiscard]] QImage ImageNamed(const QUrl& name) const;

    QString folder_;
};

}  // namespace pidmodel
