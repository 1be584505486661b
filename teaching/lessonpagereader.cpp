/*
 * Resolves the names a lesson page uses for figures: bare keys, keys of earlier pages and
 * placeholders in Markdown. `Figure` splits a reference and hands it to `Own` or, through
 * `Earlier`, to `Of`, which check the key against what that kind of page measures. `Text` cuts a
 * text into words and figures and sends each placeholder through `Figure`. A bad reference leaves
 * by `Fail`, which throws.
 */
#include "teaching/lessonpagereader.h"

#include <algorithm>

#include "analysis/frequency.h"
#include "analysis/tune.h"
#include "core/disturbance.h"
#include "scenario/jsonread.h"

namespace pidmodel {

bool IsRunFigure(const std::string& key)
{
    return FindFigure(key) != nullptr || key == kGrowingKey;
}

bool IsSearchFigure(const std::string& key)
{
    if (key == "feasible" || key == "total") {
        return true;
    }
    // The gains are tested apart from `TuneKeys()`: "best.Kp" leaves "Kp" after the five
    // characters of the prefix.
    if (!key.starts_with("best.")) {
        return false;
    }
    const std::string figure = key.substr(5);
    return figure == "Kp" || figure == "Ki" || figure == "Kd" ||
           std::find(TuneKeys().begin(), TuneKeys().end(), figure) != TuneKeys().end();
}

LessonPageReader::LessonPageReader(const Lesson& lesson, std::size_t index, bool search)
    : lesson_(lesson), index_(index), search_(search)
{
}

// Splits at the first colon: "intro:total" asks for `total` of page "intro". A prefix has to name
// an earlier page, so this page's own id in front of a key fails too.
FigureRef LessonPageReader::Figure(const QString& key, const QString& path, bool other) const
{
    const qsizetype colon = key.indexOf(':');
    if (colon < 0) {
        return Own(key.toStdString(), path);
    }
    if (!other) {
        Fail(path, QString("\"%1\" names another page's figure; name this page's").arg(key));
    }
    const std::size_t page = Earlier(key.left(colon), path);
    return Of(page, key.mid(colon + 1).toStdString(), path);
}

std::size_t LessonPageReader::Earlier(const QString& id, const QString& path) const
{
    // Stopping before `index_` rules out this page and later ones; if ids repeat, the first match
    // wins.
    for (std::size_t i = 0; i < index_; ++i) {
        if (lesson_.pages[i].id == id.toStdString()) {
            return i;
        }
    }
    Fail(path, QString("\"%1\" names no earlier page").arg(id));
}

// Goes by the `search_` flag, so this page need not be in `lesson_.pages` yet.
FigureRef LessonPageReader::Own(const std::string& key, const QString& path) const
{
    if (!(search_ ? IsSearchFigure(key) : IsRunFigure(key))) {
        Fail(path, QString("\"%1\" is not a figure of a %2 page")
                       .arg(QString::fromStdString(key), search_ ? "search" : "run"));
    }
    return {index_, key};
}

// `page` indexes the list unchecked, so it must come from `Earlier` or be otherwise known to
// exist.
FigureRef LessonPageReader::Of(std::size_t page, const std::string& key, const QString& path) const
{
    const bool search = lesson_.pages[page].search.has_value();
    if (!(search ? IsSearchFigure(key) : IsRunFigure(key))) {
        Fail(path,
             QString("\"%1\" is not a figure of page \"%2\", a %3 page")
                 .arg(QString::fromStdString(key), QString::fromStdString(lesson_.pages[page].id),
                      search ? "search" : "run"));
    }
    return {page, key};
}

LessonText LessonPageReader::Text(const std::string& text, const QString& path, bool own) const
{
    LessonText read;
    std::string words;
    const auto flush = [&] {
        if (!words.empty()) {
            read.pieces.push_back({std::move(words), std::nullopt});
            words.clear();
        }
    };
    // Braces are ASCII, so the UTF-8 text is scanned byte by byte.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Doubled braces are tested before placeholders: "{{{total}}}" gives a brace, the figure
        // `total` and a brace.
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            words += c;
            ++i;
            continue;
        }
        if (c == '}') {
            Fail(path, "a \"}\" closes no placeholder (write \"}}\" for a brace)");
        }
        if (c != '{') {
            words += c;
            continue;
        }
        const std::size_t close = text.find('}', i);
        if (close == std::string::npos) {
            Fail(path,
                 "a \"{\" opens a placeholder that is never closed (write \"{{\" for "
                 "a brace)");
        }
        const QString key = QString::fromStdString(text.substr(i + 1, close - i - 1));
        const QString at = QString("%1: placeholder {%2}").arg(path, key);
        FigureRef figure = Figure(key, at, true);
        if (!own && figure.page == index_) {
            Fail(at, "quotes this page's figure before its run; the explanation may");
        }
        // The words gathered so far go in first, which keeps the pieces in reading order.
        flush();
        read.pieces.push_back({{}, std::move(figure)});
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    flush();
    return read;
}

}  // namespace pidmodel
