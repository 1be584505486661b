/*
 * Walks JSON text a second time to find what the parser does not report. Value looks at the next
 * character and hands over to Object, Array or Text, which call back into Value for what they
 * contain, each passing down the path of its place. They share one read position and one flaw.
 * Once the flaw is set the loops over members and items stop, so the walk unwinds and the first
 * flaw is the one returned.
 */
#include "scenario/jsonscan.h"

#include <QSet>

namespace pidmodel {
namespace {

// A walk over valid JSON text, keeping the path of the value at hand.
class Scanner {
public:
    explicit Scanner(const QByteArray& json) : json_(json) {}

    std::optional<JsonFlaw> Run()
    {
        Value({});
        return flaw_;
    }

private:
    // Moves the position past the blanks for good, so callers also use it just to skip them. The
    // end of the text reads as NUL.
    char Peek()  // the next character past blanks
    {
        while (at_ < json_.size() && (json_[at_] == ' ' || json_[at_] == '\t' ||
                                      json_[at_] == '\n' || json_[at_] == '\r')) {
            ++at_;
        }
        return at_ < json_.size() ? json_[at_] : '\0';
    }

    void Value(const QString& path)
    {
        switch (Peek()) {
            case '{':
                Object(path);
                return;
            case '[':
                Array(path);
                return;
            case '"':
                Text(path);
                return;
            default:  // a number, true, false or null
                // The value itself is of no interest, so it is skipped up to the delimiter, which
                // is left for the caller.
                while (at_ < json_.size() && !QByteArray(",]} \t\n\r").contains(json_[at_])) {
                    ++at_;
                }
        }
    }

    void Object(const QString& path)
    {
        ++at_;  // {
        QSet<QString> keys;
        while (!flaw_ && Peek() != '}') {
            const QString key = Text(path);
            const QString at = path.isEmpty() ? key : path + "." + key;
            // Without the first test, a flaw just found in the key would be overwritten.
            if (!flaw_ && keys.contains(key)) {
                flaw_ = JsonFlaw{at, "is given twice in one object: say it once"};
            }
            keys.insert(key);
            // Skips blanks before the colon; the character returned is not needed.
            Peek();
            ++at_;  // :
            Value(at);
            if (Peek() == ',') {
                ++at_;
            }
        }
        ++at_;  // }
    }

    void Array(const QString& path)
    {
        ++at_;  // [
        for (int index = 0; !flaw_ && Peek() != ']'; ++index) {
            // Indexes count from 0, so the third item of "pages" is "pages[2]".
            Value(QString("%1[%2]").arg(path).arg(index));
            if (Peek() == ',') {
                ++at_;
            }
        }
        ++at_;  // ]
    }

    // Four hexadecimal digits at the reader's place, as a number.
    char16_t Hex()
    {
        const char16_t unit = char16_t(json_.mid(at_, 4).toUShort(nullptr, 16));
        at_ += 4;
        return unit;
    }

    // A text, decoded; a NUL or an unpaired surrogate is a flaw at `path`.
    QString Text(const QString& path)
    {
        ++at_;  // "
        QByteArray plain;
        QString text;
        // Raw bytes are gathered and decoded together, because one character may span several.
        // They must be flushed before an escape is added, or the text would lose its order.
        const auto flush = [&] {
            text += QString::fromUtf8(plain);
            plain.clear();
        };
        while (at_ < json_.size() && json_[at_] != '"') {
            if (json_[at_] != '\\') {
                plain += json_[at_++];
                continue;
            }
            flush();
            const char escaped = json_[at_ + 1];
            at_ += 2;
            if (escaped != 'u') {
                static const QByteArray kFrom = "\"\\/bfnrt";
                static const QByteArray kTo = "\"\\/\b\f\n\r\t";
                // The two tables match by position: "n" is at 5 in kFrom, and kTo has the newline
                // at 5. Valid JSON has no escape outside them.
                text += QChar(kTo[kFrom.indexOf(escaped)]);
                continue;
            }
            const char16_t unit = Hex();
            Escaped(unit, path, text);
        }
        flush();
        ++at_;  // "
        return text;
    }

    // Called with the position just past the four digits of `unit`. It appends the character even
    // when it is a flaw, and moves on only to take the second half of a pair.
    void Escaped(char16_t unit, const QString& path, QString& text)
    {
        const auto flawed = [&](const char* what) {
            if (!flaw_) {
                flaw_ = JsonFlaw{path, what};
            }
        };
        if (unit == 0) {
            flawed("holds a NUL character (\\u0000), which no text may hold");
        } else if (QChar::isLowSurrogate(unit)) {
            flawed(
                "holds half of a surrogate pair (\\udc00 to \\udfff alone), which is no character");
        } else if (QChar::isHighSurrogate(unit)) {
            // Looks ahead without moving, so that after a lone high half the next escape is still
            // read in its own right.
            const bool paired =
                json_.mid(at_, 2) == "\\u" &&
                QChar::isLowSurrogate(char16_t(json_.mid(at_ + 2, 4).toUShort(nullptr, 16)));
            if (!paired) {
                flawed(
                    "holds half of a surrogate pair (\\ud800 to \\udbff alone), which is no "
                    "character");
                text += QChar(unit);
                return;
            }
            at_ += 2;
            text += QChar(unit);
            text += QChar(Hex());
            return;
        }
        text += QChar(unit);
    }

    // A reference, so the text must outlive the scanner.
    const QByteArray& json_;
    qsizetype at_ = 0;
    // Set once at most, and also the signal that ends the loops.
    std::optional<JsonFlaw> flaw_;
};

}  // namespace

std::optional<JsonFlaw> FirstJsonFlaw(const QByteArray& json)
{
    return Scanner(json).Run();
}

}  // namespace pidmodel
