#include "core/CallSign.h"

namespace {

constexpr int kShortest = 3;
constexpr int kLongest = 8;
// A typed call with designators is a few characters longer than its base call; anything much
// longer is not one.
constexpr int kLongestTyped = 20;

} // namespace

bool isCallSign(const QString& text) {
    if (text.size() < kShortest || text.size() > kLongest)
        return false;
    bool letter = false, digit = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            letter = true;
        else if (u >= '0' && u <= '9')
            digit = true;
        else
            return false;
    }
    return letter && digit;
}

QStringList callSignCandidates(const QString& typed) {
    QString call = typed.trimmed().toUpper();
    QStringList out;
    if (call.size() > kLongestTyped)
        return out;
    if (isCallSign(call))
        return {call};
    // An APRS station number: one dash and one or two digits at the end.
    if (const qsizetype dash = call.lastIndexOf(u'-'); dash > 0 && call.size() - dash - 1 >= 1 && call.size() - dash - 1 <= 2) {
        bool digits = true;
        for (qsizetype i = dash + 1; i < call.size(); ++i)
            digits = digits && call[i].isDigit() && call[i].unicode() < 128;
        if (digits)
            call.truncate(dash);
    }
    QString base;
    for (const QString& part : call.split(u'/'))
        if (isCallSign(part) && part.size() > base.size())
            base = part;
    if (!base.isEmpty())
        out << base;
    return out;
}
