/*
 * Turns call signs into base-37 order codes with an active/inactive status bit above them, and
 * typed search text into prefix terms for a full-text AND expression. orderCode and callCodeRange
 * share callCode, so a row's code lies inside the range computed for any prefix of its call sign.
 * typedWords feeds matchTerms, which feeds matchExpression.
 */
#include "core/QuickFindText.h"

#include <algorithm>

namespace quickfind {

namespace {

// 0 the end of the text, 1-10 the digits, 11-36 the letters; anything else sorts as the end.
int callDigit(char c) {
    if (c >= '0' && c <= '9')
        return 1 + (c - '0');
    if (c >= 'A' && c <= 'Z')
        return 11 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 11 + (c - 'a');
    return 0;
}

qint64 power37(int n) {
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 37;
    return p;
}

qint64 callCode(QByteArrayView call) {
    qint64 code = 0;
    // Always ten places, with short calls padded with 0: "K1A" gives 21, 2, 11 and then seven
    // zeros, so "K1AB" (12 in the fourth place) sorts after it.
    for (int i = 0; i < kCodeCallChars; ++i)
        code = code * 37 + (i < call.size() ? callDigit(call[i]) : 0);
    return code;
}

// 37^10 is about 4.8e15, below 2^53, so every call code leaves the status bit clear and OR acts as
// addition.
qint64 withStatus(qint64 code, bool active) { return (active ? 0 : kInactiveCode) | code; }

// Letters and digits the index's tokenizer (unicode61) certainly keeps inside one token: those of
// the scripts of the first Unicode versions. Anything newer is a separator for both sides.
bool isWordChar(QChar c) {
    return c.unicode() < 0x0530 && c.isLetterOrNumber();
}

} // namespace

qint64 orderCode(QByteArrayView callSign, bool active) { return withStatus(callCode(callSign), active); }

std::optional<CodeRange> callCodeRange(const QString& word, bool active, bool exact) {
    if (word.isEmpty() || word.size() > kCodeCallChars)
        return std::nullopt;
    QByteArray call;
    for (QChar c : word) {
        if (c.unicode() > 0x7F || callDigit(char(c.unicode())) == 0)
            return std::nullopt;
        call += char(c.unicode());
    }
    const qint64 code = callCode(call);
    // A prefix of n characters leaves 10 - n free places, so "K1" spans 37^8 codes, from "K1"
    // padded with zeros up to "K1" followed by the highest digit in every place.
    const qint64 width = exact ? 1 : power37(kCodeCallChars - int(call.size()));
    return CodeRange{withStatus(code, active), withStatus(code + width - 1, active)};
}

QStringList typedWords(const QString& text) {
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (isWordChar(c)) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

QStringList matchTerms(const QStringList& words) {
    QStringList folded;
    for (const QString& w : words) {
        // Duplicates are dropped after case folding, so "KD7" and "kd7" give one term.
        const QString f = w.toCaseFolded();
        if (!folded.contains(f))
            folded << f;
    }
    QStringList terms;
    for (const QString& f : folded) {
        // Under prefix matching, a strict prefix of another term adds nothing, so "k" and "kd7"
        // leave only "kd7".
        const bool implied = std::any_of(folded.begin(), folded.end(), [&](const QString& other) {
            return other != f && other.startsWith(f);
        });
        if (!implied)
            terms << f;
    }
    return terms;
}

QString matchExpression(const QStringList& terms) {
    QStringList parts;
    for (const QString& t : terms)
        parts << QLatin1Char('"') + t + QStringLiteral("\"*");
    return parts.join(QStringLiteral(" AND "));
}

QByteArray indexWords(std::initializer_list<QByteArrayView> values) {
    QByteArray text;
    for (QByteArrayView v : values) {
        // Empty values are skipped, so no doubled blanks appear.
        if (v.isEmpty())
            continue;
        if (!text.isEmpty())
            text += ' ';
        text += v;
    }
    return text;
}

QByteArray withoutBlanks(QByteArrayView value) {
    if (!value.contains(' '))
        return {};
    QByteArray joined;
    for (char c : value)
        if (c != ' ')
            joined += c;
    return joined;
}

} // namespace quickfind
