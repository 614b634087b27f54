/*
 * Turns one parsed request head into an HttpResponse, and a response into the bytes sent, with no
 * sockets involved. answerRequest checks Host, then the method, then any body; it strips scheme,
 * authority and query from the target, splits the path on slashes, reads the format from the end
 * and hands the decoded call to the caller's `find`. Every error goes through `error`, so all of
 * them share one small JSON body. failureResponse covers heads that never reach answerRequest.
 * responseBytes writes the head in a fixed order and leaves out the body headers and the body for
 * a 204.
 */
#include "service/LookupRoutes.h"

#include "core/CallSign.h"
#include "core/Version.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QDateTime>

#include <cstring>

namespace {

// The phrase for the status line; a status missing here still gets a well-formed line, with
// "Error".
QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

// The body is {"error":{"status":N,"message":"..."}} in compact form; the content type stays the
// default JSON one. Every caller passes a fixed text, so nothing from the request appears in it.
HttpResponse error(int status, const QString& message) {
    HttpResponse r;
    r.status = status;
    QJsonObject inner{{QStringLiteral("status"), status}, {QStringLiteral("message"), message}};
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), inner}}).toJson(QJsonDocument::Compact);
    return r;
}

const QString kForms = QStringLiteral("Known paths: /v1/{call}/json/{app}, /v1/{call}/xml/{app}, /{call}/json, /callook/{call}/json, "
                                      "/callook/{call}/xml, /health");
const QString kFormats = QStringLiteral("The formats are json and xml");

// A name a browser gives this computer: the loopback by address or as localhost, any port.
bool loopbackHost(QByteArrayView host) {
    // Bracketed IPv6 form: after ']' there must be nothing, or ':' and up to five digits.
    // "[::1]:8080" gives name "[::1]" and port ":8080", which is accepted; a bare trailing ':'
    // passes too.
    QByteArrayView name = host;
    if (name.startsWith('[')) {
        const qsizetype close = name.indexOf(']');
        if (close < 0)
            return false;
        const QByteArrayView port = name.sliced(close + 1);
        name = name.first(close + 1);
        if (!port.isEmpty() && (!port.startsWith(':') || port.size() > 6))
            return false;
        // std::min keeps sliced(1) in range when the port part is empty.
        for (char c : port.sliced(std::min<qsizetype>(1, port.size())))
            if (c < '0' || c > '9')
                return false;
        return name == "[::1]";
    }
    // The first colon splits name from port, so an unbracketed "::1" fails: its port part ":1"
    // holds a colon, which is not a digit. "localhost:123456" fails on length.
    if (const qsizetype colon = name.indexOf(':'); colon >= 0) {
        const QByteArrayView port = name.sliced(colon + 1);
        if (port.size() > 5)
            return false;
        for (char c : port)
            if (c < '0' || c > '9')
                return false;
        name = name.first(colon);
    }
    return name == "127.0.0.1" || name.compare("localhost", Qt::CaseInsensitive) == 0;
}

// Two to ten ASCII letters. This only tells an unknown format such as "yaml" from part of a call,
// choosing between a 400 naming the formats and one naming the forms.
bool isFormatWord(QByteArrayView w) {
    if (w.size() < 2 || w.size() > 10)
        return false;
    for (char c : w)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

enum class Format { Json, Xml };

std::optional<Format> knownFormat(QByteArrayView w) {
    if (w.compare("json", Qt::CaseInsensitive) == 0)
        return Format::Json;
    if (w.compare("xml", Qt::CaseInsensitive) == 0)
        return Format::Xml;
    return std::nullopt;
}

} // namespace

std::optional<QString> requestedCall(QByteArrayView encodedCall) {
    // Percent-encoding makes at most three bytes of one: anything longer is no call as typed.
    if (encodedCall.isEmpty() || encodedCall.size() > 60)
        return std::nullopt;
    // Decoding comes after the length check. Upper-casing lets "w1aw%2fp" become "W1AW/P"; any
    // byte outside A–Z, 0–9, '/' and '-' (non-ASCII included) rejects the call before
    // callSignCandidates sees it.
    const QByteArray call = QByteArray::fromPercentEncoding(encodedCall.toByteArray()).toUpper();
    for (char c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-'))
            return std::nullopt;
    const QString text = QString::fromLatin1(call);
    if (callSignCandidates(text).isEmpty())
        return std::nullopt;
    return text;
}

namespace {
// Allowed in every preflight, asked for or not.
const QByteArray kUsualRequestHeaders = "Accept, Content-Type, X-Requested-With";
} // namespace

QByteArray allowedRequestHeaders(QByteArrayView asked) {
    // The answers are public and no credentials are taken, so whatever headers a logger's page
    // sends (Authorization, Cache-Control, its own X- names) may come: the names it asked for are
    // allowed, each checked to be a header name so that nothing else reaches the answer's head.
    QByteArray out = kUsualRequestHeaders;
    // `seen` starts with the three usual names in lower case, so asking for them again adds
    // nothing. It also caps the list at 32 names in all, so at most 29 are added. Names are
    // compared case-insensitively but written as sent: "X-Foo, accept, x-foo" adds only ", X-Foo".
    QList<QByteArray> seen{"accept", "content-type", "x-requested-with"};
    const QList<QByteArray> names = asked.toByteArray().split(',');
    for (const QByteArray& piece : names) {
        const QByteArray name = piece.trimmed();
        if (name.isEmpty() || name.size() > 64 || seen.size() >= 32)
            continue;
        bool token = true;
        for (char c : name)
            token = token && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_');
        const QByteArray lower = name.toLower();
        if (!token || seen.contains(lower))
            continue;
        seen << lower;
        out += ", " + name;
    }
    return out;
}

HttpResponse answerRequest(const HttpRequestHead& head, const std::function<HamDbRecord(const QString&)>& find) {
    // A page elsewhere that rebinds its own name to this computer still names itself in Host.
    if (head.hostFields > 1)
        return error(400, QStringLiteral("One Host field is expected"));
    if (head.hostFields == 1 && !loopbackHost(head.host)) {
        HttpResponse r = error(421, QStringLiteral("This service answers only requests addressed to 127.0.0.1, localhost or [::1]"));
        r.close = true;
        return r;
    }
    // Any target is preflighted alike; the answer has no body.
    if (head.method == "OPTIONS") {
        HttpResponse r;
        r.status = 204;
        r.preflight = true;
        r.allowedHeaders = allowedRequestHeaders(head.corsRequestHeaders);
        return r;
    }
    if (head.method != "GET" && head.method != "HEAD") {
        HttpResponse r = error(405, QStringLiteral("Only GET, HEAD and OPTIONS are answered"));
        r.allowHeader = true;
        r.close = true;
        return r;
    }
    if (head.hasBody) {
        HttpResponse r = error(400, QStringLiteral("A request body is not accepted"));
        r.close = true;
        return r;
    }
    QByteArrayView path = head.target;
    // The absolute form a proxy-minded client may send: only the path counts.
    for (const char* scheme : {"http://", "https://"}) {
        if (path.startsWith(scheme)) {
            const qsizetype slash = path.indexOf('/', qsizetype(std::strlen(scheme)));
            path = slash < 0 ? QByteArrayView("/") : path.sliced(slash);
        }
    }
    // The query is dropped, so "/health?x" is still the health check.
    if (const qsizetype q = path.indexOf('?'); q >= 0)
        path = path.first(q);
    if (path == "/health") {
        HttpResponse r;
        r.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")},
                                           {QStringLiteral("version"), QStringLiteral(QM_VERSION_TEXT)}})
                     .toJson(QJsonDocument::Compact);
        return r;
    }
    // /v1/{call}/{format}[/{app}], /{call}/{format}[/{app}], /callook/{call}/{format}. A call may
    // hold slashes, so the format (and the app) are taken from the end.
    bool callook = false, versioned = false;
    // The callook prefix matches in any case and must have something after it; sliced(8) and
    // sliced(3) keep the leading slash, so every form is split the same way. "/v1/" must be lower
    // case.
    if (path.size() > 9 && path.first(9).compare("/callook/", Qt::CaseInsensitive) == 0) {
        callook = true;
        path = path.sliced(8);
    } else if (path.startsWith("/v1/")) {
        versioned = true;
        path = path.sliced(3);
    }
    // Drops the leading slash and splits on every '/', keeping empty pieces: "/W1AW/P/json/app"
    // gives ["W1AW","P","json","app"].
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> out;
        const QByteArrayView rest = path.sliced(std::min<qsizetype>(1, path.size()));
        for (qsizetype from = 0;;) {
            const qsizetype slash = rest.indexOf('/', from);
            out << rest.sliced(from, (slash < 0 ? rest.size() : slash) - from);
            if (slash < 0)
                return out;
            from = slash + 1;
        }
    }();
    // The last part is tried first, then (not for callook) the one before it, with an app after.
    // Above, "app" is no format, so parts[2] "json" is, and the call is "W1AW/P". A callook format
    // must come last.
    qsizetype formatAt = -1;
    if (parts.size() >= 2 && knownFormat(parts.last()))
        formatAt = parts.size() - 1;
    else if (!callook && parts.size() >= 3 && knownFormat(parts.at(parts.size() - 2)))
        formatAt = parts.size() - 2;
    // Joins the first `end` parts with '/', giving back the slashes inside a call.
    auto callText = [&](qsizetype end) {
        QByteArray call;
        for (qsizetype i = 0; i < end; ++i)
            call += (i ? "/" : "") + parts.at(i).toByteArray();
        return call;
    };
    if (formatAt < 0) {
        // A word where the format goes: a format this service does not have.
        const qsizetype word = !callook && parts.size() >= 3 && isFormatWord(parts.at(parts.size() - 2)) ? parts.size() - 2
                               : parts.size() >= 2 && isFormatWord(parts.last())                         ? parts.size() - 1
                                                                                                           : -1;
        // `word > 0` leaves at least one part for the call. For the bare form, "/w1aw/yaml" is a
        // 400 naming the formats only because "W1AW" can be a call; "/favicon.ico" is one part and
        // gets 404.
        if (word > 0 && (versioned || callook || requestedCall(callText(word))))
            return error(400, kFormats);
        if (versioned || callook)
            return error(400, kForms);
        return error(404, kForms);
    }
    // Cannot be empty: formatAt was chosen only where knownFormat succeeded.
    const Format format = *knownFormat(parts.at(formatAt));
    // A text that cannot be a call sign is no such call: a client treats an error as a failure.
    HamDbRecord record;
    // When the text is no call, `find` is not called and the layout is built from a
    // default-constructed record, still with status 200.
    if (const std::optional<QString> call = requestedCall(callText(formatAt))) {
        try {
            record = find(*call);
        } catch (const std::exception&) {
            // The file's name and SQLite's words stay in the program: a client learns only that it failed.
            return error(503, QStringLiteral("The licence data cannot be read just now"));
        }
    }
    // Status 200 and the JSON content type come from HttpResponse's defaults.
    HttpResponse r;
    if (format == Format::Json) {
        r.body = callook ? callookJson(record) : hamDbJson(record);
    } else {
        r.contentType = "application/xml";
        r.body = callook ? callookXml(record) : hamDbXml(record);
    }
    return r;
}

HttpResponse failureResponse(int status) {
    HttpResponse r;
    // Any status not listed, 400 included, gets the generic 400 text; every one of these answers
    // closes the connection.
    switch (status) {
    case 431: r = error(431, QStringLiteral("The request line and headers are limited to 8 KiB")); break;
    case 505: r = error(505, QStringLiteral("Only HTTP/1.0 and HTTP/1.1 are answered")); break;
    case 408: r = error(408, QStringLiteral("The request did not arrive in time")); break;
    case 503: r = error(503, QStringLiteral("Too many connections are open; try again in a moment")); break;
    default: r = error(400, QStringLiteral("The request could not be read")); break;
    }
    r.close = true;
    return r;
}

QByteArray responseBytes(const HttpResponse& response, bool headOnly, bool keepAlive) {
    QByteArray out;
    // 300 bytes is room for the status line and headers, so appending seldom reallocates.
    out.reserve(300 + (headOnly ? 0 : response.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    // The English locale keeps day and month names English whatever the system locale; the time is
    // UTC, labelled with a literal GMT.
    out += "Date: " + QLocale(QLocale::English).toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() +
           " GMT\r\n";
    // The data is public: a browser-based logger on this computer may read the answers.
    out += "Access-Control-Allow-Origin: *\r\n";
    if (response.preflight) {
        out += "Access-Control-Allow-Methods: GET, HEAD, OPTIONS\r\n";
        out += "Access-Control-Allow-Headers: " +
               (response.allowedHeaders.isEmpty() ? kUsualRequestHeaders : response.allowedHeaders) + "\r\n";
        out += "Access-Control-Max-Age: 86400\r\n";
        out += "Vary: Access-Control-Request-Headers\r\n";
    }
    // A 204 carries no Content-Type, Content-Length or body.
    if (response.status != 204) {
        out += "Content-Type: " + response.contentType + "; charset=utf-8\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    out += "Cache-Control: no-store\r\n";
    if (response.status == 503)
        out += "Retry-After: 1\r\n";
    if (response.allowHeader || response.preflight)
        out += "Allow: GET, HEAD, OPTIONS\r\n";
    // Keep-alive only when the caller allows it and the response does not force a close.
    out += keepAlive && !response.close ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    // A HEAD answer still carries the Content-Length of the body it leaves out.
    if (!headOnly && response.status != 204)
        out += response.body;
    return out;
}
