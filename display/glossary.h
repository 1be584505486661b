// The terms a student meets on screen, each explained once: the tooltips
// and the README's glossary say the same words.
#pragma once

#include <QString>

#include <span>
#include <string_view>

namespace pidmodel {

struct GlossaryEntry {
    std::string_view term;     ///< as the windows print it: "IAE"
    std::string_view meaning;  ///< one or two sentences, with the unit
};

/// Every entry, in the README's order.
std::span<const GlossaryEntry> Glossary();

/// "Term: meaning" of each of `terms`, a paragraph each, as a tooltip's rich
/// text (which wraps). A term not in the glossary is a programming error and throws.
QString Explained(std::initializer_list<std::string_view> terms);

/// `Explained({term})` for a term of the glossary (its case aside); empty for any other.
QString ExplainedIfKnown(std::string_view term);

/// Plain `text` as a tooltip paragraph that wraps; its line breaks kept.
QString TipParagraph(const QString& text);

}  // namespace pidmodel
