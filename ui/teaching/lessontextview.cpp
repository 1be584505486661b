#include "ui/teaching/lessontextview.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextDocument>

#include "scenario/boundedread.h"

namespace pidmodel {
namespace {

// What a refused or unreadable image shows: one transparent pixel. A null
// image would not do: the document then loads the name from the disk itself.
QImage EmptyImage()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// `bytes` decoded, if their size is within bounds and they decode.
QImage Decoded(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(int(kMostImagePixels * 4 >> 20));
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMostImagePixels) {
        return {};
    }
    return reader.read();
}

}  // namespace

LessonTextView::LessonTextView(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void LessonTextView::ShowMarkdown(const QString& markdown)
{
    const QTextDocument::MarkdownFeatures features(QTextDocument::MarkdownDialectGitHub |
                                                   QTextDocument::MarkdownNoHTML);
    document()->setMarkdown(markdown, features);
}

QVariant LessonTextView::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource) {
        return QByteArray();  // not nothing, which the document would load itself
    }
    const QImage image = ImageNamed(name);
    return image.isNull() ? EmptyImage() : image;
}

QImage LessonTextView::ImageNamed(const QUrl& name) const
{
    const bool plain =
        name.isRelative() && name.host().isEmpty() && !name.hasQuery() && !name.hasFragment();
    const std::optional<QString> file = plain ? FileInFolder(folder_, name.path()) : std::nullopt;
    if (!file) {
        return {};
    }
    if (file->startsWith(":/")) {
        return QImage(*file);  // built into the program
    }
    QByteArray bytes;
    if (ReadBounded(*file, {kMostImageBytes, FileKinds::RegularOnly, "an image"}, bytes)) {
        return {};
    }
    return Decoded(std::move(bytes));
}

}  // namespace pidmodel
