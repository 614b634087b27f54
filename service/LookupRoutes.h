#pragma once
// What the look-up service answers to one request head, without sockets. GET or HEAD of the
// HamDB forms /v1/{call}/{format}/{app}, /v1/{call}/{format}, /{call}/{format}/{app} and
// /{call}/{format} ({format} json or xml, in any case), the Callook forms /callook/{call}/json and
// /callook/{call}/xml, and /health; OPTIONS is a CORS preflight (204). A text that cannot be a call
// sign is answered "not found" in the layout asked for (a client reads an error as a failure); a
// format the service does not have is a 400 naming the formats; every other method 405, a request
// with a body 400, another path 404; a Host field that names anything but the loopback 421 (a web
// page that rebinds its name to 127.0.0.1 cannot read the answers). Every answer allows any origin
// (the data is public) and carries its Date. Errors have a small JSON body that never echoes the
// request. The target is only ever compared and decoded into a call sign that is then checked
// character by character: no path reaches the file system.
// Collaborators: HttpRequestHead (HttpRequest), HamDbRecord and its layouts (lookup/CallLookup),
// LookupService (sends the bytes).

#include "lookup/CallLookup.h"
#include "service/HttpRequest.h"

#include <QByteArray>
#include <functional>
#include <optional>

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool allowHeader = false; // "Allow: GET, HEAD, OPTIONS" (a 405)
    bool preflight = false;   // the answer to OPTIONS: the methods and headers a browser may use
    QByteArray allowedHeaders;   // preflight: the request headers allowed (those the page asked for)
    bool close = false;       // the connection closes after it whatever the client asked
};

// The call of a target as asked, percent-decoded and upper-cased, or nothing when it is not a call
// sign, with or without designators (core/CallSign).
std::optional<QString> requestedCall(QByteArrayView encodedCall);

// The request headers a preflight allows: the usual ones and every header name the page asked
// for (Access-Control-Request-Headers), nothing that is not a header name.
QByteArray allowedRequestHeaders(QByteArrayView asked);

// `find` looks a call up (it may throw when the data cannot be read: a 503 then).
HttpResponse answerRequest(const HttpRequestHead& head, const std::function<HamDbRecord(const QString&)>& find);
// The answer to a head that could not be read (400, 431, 505), to one that took too long (408), or
// to a connection that cannot be admitted (503).
HttpResponse failureResponse(int status);
// Status line, headers and, unless `headOnly`, the body.
QByteArray responseBytes(const HttpResponse& response, bool headOnly, bool keepAlive);
