// A table computed on several threads: the input cut into chunks of whole records, each chunk's
// rows computed apart, and the results handed back in the order of the chunks, so that what is
// written is what one thread writes. Which records a chunk holds is decided here, from the bytes
// alone, by the reader's own rules for line ends, quoted fields that hold line ends, comments and
// lines too long; the rows themselves are the reader's and the run's (table_run.cpp).
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "table/table_format.h"
#include "text/byte_stream.h"

namespace effrad {

// The input read in chunks of about this many bytes; a few of them are in memory per thread.
inline constexpr std::size_t kTableChunkBytes = std::size_t{128} * 1024;

// The most threads --threads takes.
inline constexpr std::size_t kMaxTableThreads = 64;

// A source that keeps what is read through it, from a mark on, so that the bytes a reader has
// read ahead can be read again by another. It gives up keeping them (keeping() turns false) when
// more than a few chunks' worth go unforgotten: a reader that reads on and on without a row.
class RecordingSource final : public ByteSource {
public:
    explicit RecordingSource(ByteSource& input) : input_(input) {}
    std::size_t read(char* buffer, std::size_t size) override;
    bool keeping() const { return keeping_; }
    // Bytes before `offset` (counted from the input's start) are not needed any more.
    void forget_before(std::size_t offset);
    // The bytes read from `offset` on.
    std::string_view from(std::size_t offset) const;
    ByteSource& input() { return input_; }

private:
    ByteSource& input_;
    std::string kept_;
    std::size_t kept_from_ = 0;  // the offset of kept_'s first byte
    bool keeping_ = true;
};

// Bytes in memory, then the failure of the input they were read from (ReadError), if it failed,
// or else the rest of that input, if given.
class RestSource final : public ByteSource {
public:
    explicit RestSource(std::string_view bytes) : bytes_(bytes) {}
    RestSource(std::string_view bytes, const std::optional<std::string>& failure, ByteSource* input)
        : bytes_(bytes), failure_(failure), input_(input) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::string_view bytes_;
    std::optional<std::string> failure_;
    ByteSource* input_ = nullptr;
};

// Bytes read into room that is not cleared first, as a std::string's would be whenever it grows.
class ReadBuffer {
public:
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t i) const { return data_[i]; }
    operator std::string_view() const { return {data_.get(), size_}; }  // NOLINT: a view of it

    // Room for `n` bytes after the last, which added(n) then counts in.
    char* room(std::size_t n);
    void added(std::size_t n) { size_ += n; }
    void shrink(std::size_t size) { size_ = size; }  // to `size` bytes, at most size()
    void assign(std::string_view bytes);
    void swap(ReadBuffer& other) noexcept {
        data_.swap(other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A piece of the input that starts and ends at record ends.
struct TableChunk {
    ReadBuffer bytes;
    long line = 0;           // the lines before it
    std::size_t offset = 0;  // the bytes before it
};

// Cuts the input after a settled start into chunks of whole records of `format`'s table.
class ChunkSplitter {
public:
    // `read_ahead`: the bytes already read after the start, which is `line` lines and `offset`
    // bytes into the input; the rest comes from `input`.
    ChunkSplitter(ByteSource& input, std::string_view read_ahead, long line, std::size_t offset,
                  const TableFormat& format, std::size_t chunk_bytes);

    enum class Next {
        Chunk,  // `chunk` holds the next one
        End,    // the input has ended and every byte has been in a chunk
        Rest,   // the rest of the input is to be read in order: rest() (and the input after it)
    };
    Next next(TableChunk& chunk);

    // After Rest: the bytes read and not yet in a chunk, `line` lines and `offset` bytes into
    // the input; the input's failure (ReadError), if one came while they were read, comes after
    // them; otherwise the input goes on after them.
    std::string_view rest() const { return pending_; }
    long line() const { return line_; }
    std::size_t offset() const { return offset_; }
    const std::optional<std::string>& failure() const { return failure_; }

private:
    // Where the line starting at `at` ends: the end of its text and the start of the next line;
    // nullopt when the bytes read so far do not tell.
    struct LineEnd {
        std::size_t text_end;
        std::size_t next;
    };
    std::optional<LineEnd> line_end(std::size_t at) const;
    // The end of the record starting at `at` (a record start): nullopt when the bytes read so far
    // do not tell.
    std::optional<std::size_t> record_end(std::size_t at) const;
    // The first record end at or after the chunk size; nullopt when the bytes read so far do not
    // tell.
    std::optional<std::size_t> cut();
    bool read_more();

    ByteSource& input_;
    ReadBuffer pending_;
    long line_;
    std::size_t offset_;
    char separator_;
    bool quoting_;
    bool comments_;  // a line starting with # is a comment (a table without a header)
    std::size_t chunk_bytes_;
    std::size_t record_start_ = 0;  // in pending_: records end here, as far as they are known
    bool ended_ = false;
    std::optional<std::string> failure_;
};

// What a chunk's rows came to; made on any thread, handed back on the calling one.
class ChunkResult {
public:
    virtual ~ChunkResult() = default;
};

// Computes each chunk of `splitter` with `compute` on `threads` threads (the calling one among
// them, so that one thread computes everything when no other can start) with at most two chunks
// per thread in memory, and hands each result to `take` on the calling thread in the order of
// the chunks. `compute` fills the result it is given: empty, or one taken before, whose room it
// may use again. `take` returns false to stop: no chunk after it is taken. Reading and taking
// happen on the calling thread only. An exception of `compute` is thrown here when its chunk's turn
// comes. Returns how the splitter ended: End, or Rest (or End after `take` stopped).
ChunkSplitter::Next compute_in_order(
    ChunkSplitter& splitter, std::size_t threads,
    const std::function<void(const TableChunk&, std::unique_ptr<ChunkResult>&)>& compute,
    const std::function<bool(ChunkResult&)>& take);

}  // namespace effrad
