#include "table/table_chunks.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "table/table_reader.h"
#include "text/byte_scan.h"

namespace effrad {

namespace {

// Bytes asked of the input at a time; past a chunk's size, where its cut is looked for, fewer,
// so that few of the bytes after the cut are read into the chunk's room and must be moved.
constexpr std::size_t kReadBlock = std::size_t{64} * 1024;
constexpr std::size_t kReadPastCut = std::size_t{4} * 1024;

// A chunk may run this far past its size to reach a record end; a record that runs further
// (a line too long, a quote never closed) sends the rest of the input to be read in order.
constexpr std::size_t kChunkOverrun = 4 * kMaxTableLine;

// A comment line, where a table has them: # first after blanks.
bool is_comment(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    return first != std::string_view::npos && text[first] == '#';
}

// How many of `bytes` are LF: with SSE2 sixteen at a time, each lane's count of LFs kept in a
// byte for up to 255 steps and then added up; elsewhere by the byte scans.
std::size_t count_lfs(std::string_view bytes) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::size_t count = 0;
    while (end - at >= 16) {
        const std::size_t steps =
            std::min<std::size_t>(255, static_cast<std::size_t>(end - at) / 16);
        __m128i lanes = _mm_setzero_si128();
        for (std::size_t i = 0; i < steps; ++i, at += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(x, lf));  // a match is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
    return count + static_cast<std::size_t>(std::count(at, end, '\n'));
#else
    return count_in_set(bytes, ByteSet{'\n', '\n', '\n', '\n'});
#endif
}

// The lines that end in `bytes`, which end at a line end: LF, CR LF and lone CR each end one.
long count_lines(std::string_view bytes) {
    long lines = static_cast<long>(count_lfs(bytes));
    const char* const end = bytes.data() + bytes.size();
    for (const char* at = bytes.data();;) {
        at = static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
        if (at == nullptr) break;
        ++at;
        if (at == end || *at != '\n') ++lines;
    }
    return lines;
}

}  // namespace

char* ReadBuffer::room(std::size_t n) {
    if (n > capacity_ - size_) {
        const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
        std::unique_ptr<char[]> data(new char[capacity]);
        if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

void ReadBuffer::assign(std::string_view bytes) {
    size_ = 0;
    if (!bytes.empty()) std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ = bytes.size();
}

std::size_t RecordingSource::read(char* buffer, std::size_t size) {
    const std::size_t n = input_.read(buffer, size);
    if (!keeping_) return n;
    kept_.append(buffer, n);
    if (kept_.size() > 8 * kTableChunkBytes) {
        keeping_ = false;
        std::string().swap(kept_);
    }
    return n;
}

void RecordingSource::forget_before(std::size_t offset) {
    // Dropped in large steps, so that each byte is moved about once.
    if (offset <= kept_from_ || offset - kept_from_ < kTableChunkBytes) return;
    kept_.erase(0, offset - kept_from_);
    kept_from_ = offset;
}

std::string_view RecordingSource::from(std::size_t offset) const {
    return std::string_view(kept_).substr(offset - kept_from_);
}

std::size_t RestSource::read(char* buffer, std::size_t size) {
    if (!bytes_.empty()) {
        const std::size_t n = std::min(size, bytes_.size());
        std::memcpy(buffer, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return n;
    }
    if (failure_) throw ReadError(*failure_);
    return input_ != nullptr ? input_->read(buffer, size) : 0;
}

ChunkSplitter::ChunkSplitter(ByteSource& input, std::string_view read_ahead, long line,
                             std::size_t offset, const TableFormat& format, std::size_t chunk_bytes)
    : input_(input),
      line_(line),
      offset_(offset),
      separator_(format.separator),
      quoting_(format.quoting),
      comments_(!format.header),
      chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)) {
    pending_.assign(read_ahead);
}

std::optional<ChunkSplitter::LineEnd> ChunkSplitter::line_end(std::size_t at) const {
    const char* const data = pending_.data();
    const std::size_t size = pending_.size();
    const void* const lf = std::memchr(data + at, '\n', size - at);
    const std::size_t stop =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
    if (const void* const cr = std::memchr(data + at, '\r', stop - at); cr != nullptr) {
        const auto c = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        if (lf != nullptr && c + 1 == stop) return LineEnd{c, stop + 1};  // CR LF
        // A lone CR, once the byte after it is known not to make CR LF.
        if (c + 1 < size || ended_) return LineEnd{c, c + 1};
        return std::nullopt;
    }
    if (lf != nullptr) return LineEnd{stop, stop + 1};
    if (ended_) return LineEnd{size, size};  // the last line, without a line end
    return std::nullopt;
}

// A record is a line, or, where quotes are read, the lines up to where a quoted field that holds
// line ends closes, as the reader follows it: through lines too long to keep too.
std::optional<std::size_t> ChunkSplitter::record_end(std::size_t at) const {
    const auto first = line_end(at);
    if (!first) return std::nullopt;
    const std::string_view text(pending_.data() + at, first->text_end - at);
    if (!quoting_ || text.find('"') == std::string_view::npos || (comments_ && is_comment(text))) {
        return first->next;
    }
    QuoteState state = quote_state_after(text, separator_, QuoteState::FieldStart);
    std::size_t next = first->next;
    while (state == QuoteState::Quoted) {
        if (next == pending_.size()) {
            if (ended_) return next;  // open at the end of the input
            return std::nullopt;
        }
        const auto more = line_end(next);
        if (!more) return std::nullopt;
        const std::string_view line(pending_.data() + next, more->text_end - next);
        next = more->next;
        state = quote_state_after(line, separator_, state);
    }
    return next;
}

std::optional<std::size_t> ChunkSplitter::cut() {
    for (;;) {
        if (record_start_ >= chunk_bytes_) return record_start_;
        if (record_start_ == pending_.size()) return std::nullopt;
        // The first line end at or after the chunk size, and the first quote before it.
        const std::size_t from = std::max(record_start_, chunk_bytes_ - 1);
        const auto candidate = from <= pending_.size() ? line_end(from) : std::optional<LineEnd>();
        if (!quoting_) {
            if (!candidate) return std::nullopt;
            record_start_ = candidate->next;
            continue;
        }
        const std::size_t searched =
            (candidate ? candidate->next : pending_.size()) - record_start_;
        const void* const quote = std::memchr(pending_.data() + record_start_, '"', searched);
        if (quote == nullptr) {
            if (!candidate) return std::nullopt;
            record_start_ = candidate->next;  // every line before it a record of its own
            continue;
        }
        // The lines before the quote's are records of their own; the quote's starts one.
        auto line = static_cast<std::size_t>(static_cast<const char*>(quote) - pending_.data());
        while (line > record_start_ && pending_[line - 1] != '\n' && pending_[line - 1] != '\r')
            --line;
        record_start_ = line;
        const auto end = record_end(line);
        if (!end) return std::nullopt;
        record_start_ = *end;
    }
}

bool ChunkSplitter::read_more() {
    const std::size_t size = pending_.size();
    std::size_t want = kReadBlock;
    if (size < chunk_bytes_) {
        want = std::min(want, chunk_bytes_ - size);
    } else if (size < chunk_bytes_ + kReadPastCut) {
        want = kReadPastCut;
    }
    std::size_t n = 0;
    try {
        n = input_.read(pending_.room(want), want);
    } catch (const ReadError& error) {
        failure_ = error.what();
    }
    pending_.added(n);
    if (n == 0 && !failure_) ended_ = true;
    return n > 0;
}

ChunkSplitter::Next ChunkSplitter::next(TableChunk& chunk) {
    // The chunk is read into its own room, which the thread that computes it used before (and so
    // most likely still has in its core's cache): what was read past the last cut moves there
    // first, and the chunk's room is read into until the cut.
    chunk.bytes.assign(pending_);
    pending_.swap(chunk.bytes);
    for (;;) {
        std::optional<std::size_t> at = cut();
        if (!at && ended_ && !pending_.empty()) at = pending_.size();
        if (at) {
            chunk.bytes.assign(std::string_view(pending_).substr(*at));
            pending_.swap(chunk.bytes);
            chunk.bytes.shrink(*at);
            chunk.line = line_;
            chunk.offset = offset_;
            line_ += count_lines(chunk.bytes);
            offset_ += *at;
            record_start_ = 0;
            return Next::Chunk;
        }
        if (ended_) return Next::End;
        if (failure_ || pending_.size() >= chunk_bytes_ + kChunkOverrun) return Next::Rest;
        read_more();
    }
}

namespace {

// The results of the chunks, in a ring in their order. A thread that takes a chunk to compute cuts
// it from the input first, one thread at a time, into a room of its own: the chunk's bytes are
// read into memory by the thread that computes them, which keeps them in its core's cache
// instead of moving them there from another core.
class ChunkPool {
public:
    using Compute = std::function<void(const TableChunk&, std::unique_ptr<ChunkResult>&)>;

    ChunkPool(ChunkSplitter& splitter, std::size_t threads, const Compute& compute)
        : splitter_(splitter), slots_(2 * std::max<std::size_t>(threads, 1)), compute_(compute) {
        for (std::size_t i = 1; i < threads; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {  // no more threads: this one computes the rest
                break;
            }
        }
    }
    ~ChunkPool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // The first chunk's result, cut and computed here if need be; nullptr once the input has no
    // more chunks. It stays until release_first(). Throws what its computation threw.
    ChunkResult* first_result() {
        Slot& first = slots_[first_];
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (count_ > 0 && first.state == State::Done) break;
                if (count_ == 0 && cut_end_) return nullptr;
                if (!cut_and_compute(lock, own_chunk_)) changed_.wait(lock);
            }
        }
        if (first.error) std::rethrow_exception(std::exchange(first.error, nullptr));
        return first.result.get();
    }

    // The first chunk leaves the pool; its slot keeps its room and its result's for a later chunk.
    void release_first() {
        {
            const std::lock_guard lock(mutex_);
            slots_[first_].state = State::Free;
            first_ = (first_ + 1) % slots_.size();
            --count_;
        }
        changed_.notify_all();
    }

    // How the splitter ended, once first_result() gave nullptr.
    ChunkSplitter::Next end() const { return end_; }

private:
    enum class State { Free, Working, Done };
    struct Slot {
        State state = State::Free;
        std::unique_ptr<ChunkResult> result;
        std::exception_ptr error;
    };

    // Cuts the next chunk into `chunk`, the calling thread's room, and computes it into a free
    // slot, with the mutex let go meanwhile; false, doing nothing, when no chunk can be cut now:
    // the pool is full, another thread is cutting, or the input has no more chunks.
    bool cut_and_compute(std::unique_lock<std::mutex>& lock, TableChunk& chunk) {
        if (cutting_ || cut_end_ || count_ == slots_.size()) return false;
        Slot& slot = slots_[(first_ + count_) % slots_.size()];
        cutting_ = true;
        slot.state = State::Working;
        ++count_;
        lock.unlock();
        ChunkSplitter::Next next = ChunkSplitter::Next::End;
        try {
            next = splitter_.next(chunk);
        } catch (...) {
            slot.error = std::current_exception();
        }
        lock.lock();
        cutting_ = false;
        if (next != ChunkSplitter::Next::Chunk) {
            cut_end_ = true;
            end_ = next;
            if (slot.error) {  // its turn throws it
                slot.state = State::Done;
            } else {  // no chunk in the slot after all
                slot.state = State::Free;
                --count_;
            }
            changed_.notify_all();
            return true;
        }
        changed_.notify_all();  // another thread may cut the next one meanwhile
        lock.unlock();
        try {
            compute_(chunk, slot.result);
        } catch (...) {
            slot.error = std::current_exception();
        }
        lock.lock();
        slot.state = State::Done;
        changed_.notify_all();
        return true;
    }

    void work() {
        TableChunk chunk;
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!cut_and_compute(lock, chunk)) changed_.wait(lock);
        }
    }

    ChunkSplitter& splitter_;  // used by the thread that is cutting_ only
    std::vector<Slot> slots_;
    std::size_t first_ = 0;  // the oldest chunk in the pool
    std::size_t count_ = 0;  // chunks in the pool, being cut, computed or done
    const Compute& compute_;
    std::mutex mutex_;
    std::condition_variable changed_;  // a chunk cut or computed, a slot freed, or stopping_
    bool cutting_ = false;
    bool cut_end_ = false;  // the splitter has given its last chunk
    ChunkSplitter::Next end_ = ChunkSplitter::Next::End;
    TableChunk own_chunk_;  // the calling thread's room
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

ChunkSplitter::Next compute_in_order(
    ChunkSplitter& splitter, std::size_t threads,
    const std::function<void(const TableChunk&, std::unique_ptr<ChunkResult>&)>& compute,
    const std::function<bool(ChunkResult&)>& take) {
    ChunkPool pool(splitter, threads, compute);
    while (ChunkResult* const result = pool.first_result()) {
        const bool go_on = take(*result);
        pool.release_first();
        if (!go_on) return ChunkSplitter::Next::End;
    }
    return pool.end();
}

}  // namespace effrad
