#pragma once
// What a call sign is, for the command line and the look-up service alike: 3 to 8 letters and
// digits holding at least one of each (W1AW, K1A, VE3ABC, WQAB123 for GMRS). A call as people and
// loggers write it may carry a portable or regional designator (W1AW/P, W1AW/7, VE3/W1AW,
// KH6/W1AW/M) or an APRS station number (W1AW-9); its base call is the part that is a call sign.
// Collaborators: CallLookup (the service and quillmarsh-lookup), LookupRoutes.

#include <QString>
#include <QStringList>

// The text in capitals; true when it is a call sign by the rule above.
bool isCallSign(const QString& text);
// The calls to look up for a typed call, in order: the call as typed (upper-cased, trimmed) when
// it is a call sign, then its base call (the longest part between slashes that is a call sign,
// the first of equals; an APRS "-N" station number dropped). Empty when neither is a call sign.
QStringList callSignCandidates(const QString& typed);
