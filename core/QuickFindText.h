#pragma once
// The rules Quick Find's index and its queries share: how typed text becomes search terms, what
// text of a licence is indexed, and the index key that makes the index's own order the order of
// the answers.
//
// The order code of a licence row is its place in the answer order: active licences before the
// others, then by call sign (the first ten characters, base 37: end of text, digits, letters, so
// "K1A" comes before "K1AB" and digits before letters as in byte order). The index numbers its
// rows in that order, so an index walked in its own order yields its matches already ordered, and
// the first 500 of a million matches cost what 500 cost; the call signs that begin with a text
// are one range of codes per status.
// Collaborators: QuickFindIndex (data: builds and maintains the index), QuickFindQuery (search:
// asks it).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace quickfind {

// Characters of a call sign the order code orders by; longer calls share the code of their first ten.
constexpr int kCodeCallChars = 10;
// Inactive licences (and every row without an active licence) come after all active ones.
constexpr qint64 kInactiveCode = qint64(1) << 53;

qint64 orderCode(QByteArrayView callSign, bool active);

struct CodeRange {
    qint64 low = 0;
    qint64 high = 0;   // inclusive
};
// The codes of rows whose call sign is the word (`exact`) or begins with it, for one status;
// nothing when no call sign can be written so (a character other than a letter or digit, or
// longer than the code's call part).
std::optional<CodeRange> callCodeRange(const QString& word, bool active, bool exact);

// The words of a typed text as Quick Find matches them: runs of letters and digits, every other
// character (quotes, stars, dashes, colons, control characters …) a separator, so that no
// character the user types is ever read as query syntax. Letters outside the scripts the index's
// tokenizer knows for sure are separators too: a term is then always one token of the index.
// In the order typed; duplicates kept (the first word orders the answer).
QStringList typedWords(const QString& text);
// The terms a row must match, from the typed words: each once, and none that is the beginning of
// another (a row matching "kd7" matches "k").
QStringList matchTerms(const QStringList& words);
// The full-text expression of the terms: each a quoted prefix term, joined by AND. Empty for no
// terms.
QString matchExpression(const QStringList& terms);

// The indexed text of a row: the values joined by blanks.
QByteArray indexWords(std::initializer_list<QByteArrayView> values);
// A value with blanks inside written without them, when it has some (a postal code "K1A 0B1"
// indexed also as "K1A0B1", as people type it); empty otherwise.
QByteArray withoutBlanks(QByteArrayView value);

} // namespace quickfind
