// The "counts" member of a ULS archive: its first line's creation date, from any bytes.
// Properties: a date read is a real date of a plausible year; the date of a line as the FCC
// writes it (the Unix date command's form) is read back exactly; what follows the first line
// never changes the answer.

#include "FuzzSupport.h"
#include "data/LicenceDates.h"

#include <QLocale>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t d = in.byte(), m = in.byte(), y = in.byte();
    const QDate written(2000 + y % 100, 1 + m % 12, 1 + d % 28);
    const QByteArray line = "File Creation Date: " +
                            QLocale(QLocale::English).toString(written, QStringLiteral("ddd MMM")).toLatin1() + ' ' +
                            QByteArray::number(written.day()).rightJustified(2, ' ') + " 07:02:11 EDT " +
                            QByteArray::number(written.year());
    const std::string_view tail = in.field();
    QM_FUZZ_CHECK(countsCreationDate(line + "\r\n" + QByteArray(tail.data(), qsizetype(tail.size()))) == written);

    const std::string_view rest = in.rest();
    const QByteArray any(rest.data(), qsizetype(rest.size()));
    const QDate read = countsCreationDate(any);
    QM_FUZZ_CHECK(!read.isValid() || (read.year() >= 1 && read.year() <= 9999));
    const qsizetype end = any.indexOf('\n');
    if (end >= 0)
        QM_FUZZ_CHECK(countsCreationDate(any.left(end) + "\nFile Creation Date: Sun Apr 12 07:02:11 EDT 2026") == read);
    return 0;
}
