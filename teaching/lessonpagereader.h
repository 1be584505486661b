// What the pages of a lesson read so far let a reference name: this
// page's figures, an earlier page's by its id, and the placeholders of its
// texts, each checked as the lesson file is read. A failure throws as the
// file's other readers do, naming its place.
#pragma once

#include <QString>

#include <cstddef>
#include <string>

#include "teaching/lesson.h"

namespace pidmodel {

class LessonPageReader {
public:
    /// Page `index` of `lesson`, a search page where `search`.
    LessonPageReader(const Lesson& lesson, std::size_t index, bool search);
    /// A figure of this page, or of an earlier one where `other` is allowed.
    [[nodiscard]] FigureRef Figure(const QString& key, const QString& path, bool other) const;
    /// The earlier page whose id is `id`.
    [[nodiscard]] std::size_t Earlier(const QString& id, const QString& path) const;
    /// Markdown with placeholders; `own` allows this page's figures (the
    /// explanation, shown after the run).
    [[nodiscard]] LessonText Text(const std::string& text, const QString& path, bool own) const;

    /// Figure `key` of earlier page `page`.
    [[nodiscard]] FigureRef Of(std::size_t page, const std::string& key, const QString& path) const;

private:
    [[nodiscard]] FigureRef Own(const std::string& key, const QString& path) const;

    const Lesson& lesson_;
    std::size_t index_;
    bool search_;
};

}  // namespace pidmodel
