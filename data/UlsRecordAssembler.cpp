#include "data/UlsRecordAssembler.h"

#include "core/Job.h"
#include "data/RecordParsers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }
inline char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// A unique system identifier is a number of at most nine digits; leave room for growth.
constexpr size_t kMaxIdDigits = 12;

int bars(std::string_view s) { return int(std::count(s.begin(), s.end(), '|')); }

} // namespace

UlsRecordAssembler::UlsRecordAssembler(LineReader& reader, std::string_view recordType, int maxFields, size_t maxLength)
    : m_reader(reader), m_type(recordType), m_prefix(std::string(recordType) + '|'), m_maxBars(maxFields > 0 ? maxFields - 1 : -1),
      m_maxLength(maxLength) {}

size_t UlsRecordAssembler::damagedHead(std::string_view text) const {
    const size_t n = text.size();
    size_t i = 0;
    for (;;) {
        if (text.substr(i, kBom.size()) == kBom)
            i += kBom.size();
        else if (i < n && isBlankOrControl(text[i]))
            ++i;
        else
            break;
    }
    if (n - i < m_type.size())
        return 0;
    for (const char t : m_type)
        if (upper(text[i++]) != t)
            return 0;
    while (i < n && text[i] != '|' && isBlankOrControl(text[i]))
        ++i;
    if (i >= n || text[i] != '|')
        return 0;
    const size_t bar = i++;
    const size_t digits = i;
    while (i < n && isDigit(text[i]))
        ++i;
    if (i == digits || i - digits > kMaxIdDigits || i >= n || text[i] != '|')
        return 0;
    return bar + 1;
}

bool UlsRecordAssembler::nextPiece(Piece& piece) {
    piece = Piece();
    if (!m_lineOpen) {
        if (!m_reader.next(m_line))
            return false;
        m_lineNo = m_reader.lineNumber();
        if (m_reader.lastLineTooLong()) {
            piece.line = m_lineNo;
            piece.tooLong = true;
            return true;
        }
        m_lineOpen = true;
    }
    piece.line = m_lineNo;
    if (m_line.substr(0, m_prefix.size()) == m_prefix) {
        piece.startsRecord = true;
    } else if (const size_t head = damagedHead(m_line)) {
        // Before cutting at CRs: the CR may sit inside the damaged start itself.
        piece.startsRecord = true;
        piece.repaired = true;
        m_line.remove_prefix(head);
    }
    const size_t cr = m_line.find('\r');
    if (cr == std::string_view::npos) {
        piece.text = m_line;
        m_lineOpen = false;
    } else {
        piece.text = m_line.substr(0, cr);
        m_line.remove_prefix(cr + 1);
    }
    return true;
}

bool UlsRecordAssembler::emitPending(Record& out) {
    m_hasPending = false;
    m_out.swap(m_pending);
    out = Record{m_out, m_pendingLine, m_pendingLastLine, m_pendingPieces, nullptr, m_pendingRepaired};
    return true;
}

bool UlsRecordAssembler::emitSkip(Record& out) {
    out = Record{{}, m_skipLine, m_skipLastLine, m_skipPieces, m_skipReason, false};
    m_skipReason = nullptr;
    return true;
}

void UlsRecordAssembler::startPending(const Piece& piece) {
    if (piece.repaired) {
        m_pending.assign(m_prefix);
        m_pending.append(piece.text);
    } else {
        m_pending.assign(piece.text);
    }
    m_pendingBars = bars(m_pending);
    m_pendingLine = piece.line;
    m_pendingLastLine = piece.line;
    m_pendingPieces = 1;
    m_pendingRepaired = piece.repaired;
    m_hasPending = true;
}

void UlsRecordAssembler::startSkip(const Piece& piece, const char* reason) {
    m_skipReason = reason;
    m_skipLine = piece.line;
    m_skipLastLine = piece.line;
    m_skipPieces = 1;
}

bool UlsRecordAssembler::next(Record& out) {
    Piece piece;
    while (nextPiece(piece)) {
        if (piece.startsRecord) {
            const bool ended = m_hasPending ? emitPending(out) : m_skipReason ? emitSkip(out) : false;
            startPending(piece);
            if (ended)
                return true;
            continue;
        }
        if (!piece.tooLong && piece.text.empty())
            continue;
        if (m_skipReason) {
            // What follows a refused line up to the next record belongs with it, not with the record before.
            m_skipLastLine = piece.line;
            ++m_skipPieces;
            continue;
        }
        if (!m_hasPending) {
            startSkip(piece, piece.tooLong ? skip::TooLong : skip::Orphan);
            continue;
        }
        const char* refused = nullptr;
        const int pieceBars = piece.tooLong ? 0 : bars(piece.text);
        if (piece.tooLong)
            refused = skip::TooLong;
        else if (pieceBars > 0 && m_maxBars >= 0 && m_pendingBars + pieceBars > m_maxBars)
            refused = skip::ExtraFields;
        else if (m_pending.size() + 1 + piece.text.size() > m_maxLength)
            refused = skip::TooLongRecord;
        if (refused) {
            emitPending(out);
            startSkip(piece, refused);
            return true;
        }
        const bool tight = m_pending.empty() || m_pending.back() == '|' || m_pending.back() == ' ' || piece.text.front() == '|' ||
                           piece.text.front() == ' ';
        if (!tight)
            m_pending += ' ';
        m_pending.append(piece.text);
        m_pendingBars += pieceBars;
        m_pendingLastLine = piece.line;
        ++m_pendingPieces;
    }
    if (m_hasPending)
        return emitPending(out);
    if (m_skipReason)
        return emitSkip(out);
    return false;
}

void readUlsRows(LineReader& reader, TDataType kind, const CountyTable& counties, const UlsRowVisitor& visit) {
    UlsRecordAssembler records(reader, ulsRecordType(kind), ulsFieldCount(kind));
    UlsRecordAssembler::Record rec;
    RowValues row;
    while (records.next(rec)) {
        if (rec.skipReason)
            visit.skipped(rec, rec.skipReason);
        else if (const SkipReason why = buildUlsRow(kind, rec.text, counties, row))
            visit.skipped(rec, why.text);
        else
            visit.row(rec, row);
        // The assembler reads one line ahead; count only the lines of finished records.
        if (visit.done)
            visit.done(rec.lastLine, reader.estimatedTotalLines());
    }
}

namespace {

// Records read and built, handed from the reading thread to the writing one in batches, so the
// two meet once per batch and not once per row. Batches go back to be filled again: their row
// buffers keep their size and the steady state allocates nothing.
struct RecordBatch {
    struct Item {
        UlsRecordAssembler::Record rec;   // its text not kept
        RowValues row;                    // empty for a record left out
        const char* skipReason = nullptr;
    };
    std::vector<Item> items;
    size_t used = 0;
    size_t bytes = 0;
    qint64 estimatedTotalLines = 0;
};

class BatchQueue {
public:
    // Enough to keep both sides busy when one of them stalls for a moment; the memory stays small
    // whatever the records hold: a batch goes at 2,048 records or 1 MiB of values, and a row
    // buffer a long record widened is let go instead of being kept for the next batch (records
    // of up to 64 KiB would otherwise keep hundreds of MiB in buffers that mostly hold 200 bytes).
    static constexpr size_t kBatchRecords = 2048;
    static constexpr size_t kBatchBytes = 1 << 20;
    static constexpr size_t kKeptRowBytes = 4096;
    static constexpr size_t kBatchesAhead = 4;

    // The writer stopped (it failed or was cancelled): the reader stops without an error of its own.
    struct Closed {};

    std::unique_ptr<RecordBatch> emptyBatch() {
        std::unique_ptr<RecordBatch> batch;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                batch = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!batch) {
            batch = std::make_unique<RecordBatch>();
            batch->items.resize(kBatchRecords);
        }
        for (size_t i = 0; i < batch->used; ++i)
            if (batch->items[i].row.heldBytes() > kKeptRowBytes)
                batch->items[i].row = RowValues();
        batch->used = 0;
        batch->bytes = 0;
        return batch;
    }

    // Blocks while the writer is kBatchesAhead batches behind; throws Closed once it has stopped.
    void push(std::unique_ptr<RecordBatch> batch) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || m_full.size() < kBatchesAhead; });
        if (m_closed)
            throw Closed{};
        m_full.push_back(std::move(batch));
        m_changed.notify_all();
    }

    // The reader is done, or failed: what it built is still handed out, then pop() gives null.
    void finish(std::unique_ptr<RecordBatch> last) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (last && last->used > 0)
            m_full.push_back(std::move(last));
        m_finished = true;
        m_changed.notify_all();
    }

    // The next batch in file order; null once the reader has finished and all was handed out,
    // or once the writer closed the queue.
    std::unique_ptr<RecordBatch> pop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_closed || !m_full.empty() || m_finished; });
        if (m_closed || m_full.empty())
            return nullptr;
        std::unique_ptr<RecordBatch> batch = std::move(m_full.front());
        m_full.pop_front();
        m_changed.notify_all();
        return batch;
    }

    void recycle(std::unique_ptr<RecordBatch> batch) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(std::move(batch));
    }

    // The writer stopped: a reader waiting for room wakes up and stops too.
    void close() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<RecordBatch>> m_full;
    std::vector<std::unique_ptr<RecordBatch>> m_free;
    bool m_finished = false;
    bool m_closed = false;
};

} // namespace

void readUlsRowsAlongside(LineReader& reader, TDataType kind, const CountyTable& counties, const UlsRowVisitor& visit) {
    BatchQueue queue;
    auto read = [&] {
        std::unique_ptr<RecordBatch> batch = queue.emptyBatch();
        auto add = [&](const UlsRecordAssembler::Record& rec, const RowValues* row, const char* reason) {
            RecordBatch::Item& item = batch->items[batch->used++];
            item.rec = rec;
            item.rec.text = {};
            item.skipReason = reason;
            if (row) {
                item.row = *row;
                batch->bytes += row->bytes();
            }
            if (batch->used == batch->items.size() || batch->bytes >= BatchQueue::kBatchBytes) {
                batch->estimatedTotalLines = reader.estimatedTotalLines();
                queue.push(std::move(batch));
                batch = queue.emptyBatch();
            }
        };
        auto handOver = [&] {
            if (batch)
                batch->estimatedTotalLines = reader.estimatedTotalLines();
            queue.finish(std::move(batch));
        };
        UlsRowVisitor collect;
        collect.row = [&](const UlsRecordAssembler::Record& rec, const RowValues& row) { add(rec, &row, nullptr); };
        collect.skipped = [&](const UlsRecordAssembler::Record& rec, const char* reason) { add(rec, nullptr, reason); };
        try {
            readUlsRows(reader, kind, counties, collect);
        } catch (const BatchQueue::Closed&) {
            return;   // the writer's exception is the one that counts
        } catch (...) {
            handOver();
            throw;
        }
        handOver();
    };
    auto write = [&] {
        try {
            while (std::unique_ptr<RecordBatch> batch = queue.pop()) {
                for (size_t i = 0; i < batch->used; ++i) {
                    const RecordBatch::Item& item = batch->items[i];
                    if (item.skipReason)
                        visit.skipped(item.rec, item.skipReason);
                    else
                        visit.row(item.rec, item.row);
                }
                if (visit.done && batch->used > 0)
                    visit.done(batch->items[batch->used - 1].rec.lastLine, batch->estimatedTotalLines);
                queue.recycle(std::move(batch));
            }
        } catch (...) {
            queue.close();
            throw;
        }
    };
    // Two threads whatever the processor has: each side waits for the other.
    parallelFor(2, [&](int piece) { piece == 0 ? read() : write(); }, nullptr, 2);
}
