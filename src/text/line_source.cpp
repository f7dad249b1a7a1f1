#include "text/line_source.h"

#include <algorithm>
#include <cstring>

#include "text/byte_scan.h"

namespace effrad {

namespace {

constexpr std::size_t kReadSize = std::size_t{64} * 1024;

}  // namespace

LineSource::LineSource(ByteSource& input, std::size_t max_length, bool lone_cr_ends_line)
    : input_(&input),
      max_length_(max_length),
      lone_cr_ends_line_(lone_cr_ends_line),
      storage_(new char[max_length + kReadSize]),
      capacity_(max_length + kReadSize),
      buffer_(storage_.get()) {}

LineSource::LineSource(std::string_view bytes, std::size_t max_length, bool lone_cr_ends_line)
    : input_(nullptr),
      max_length_(max_length),
      lone_cr_ends_line_(lone_cr_ends_line),
      capacity_(bytes.size()),
      buffer_(bytes.data()),
      end_(bytes.size()),
      ended_(true),
      read_(bytes.size()) {}

bool LineSource::will_read() const {
    if (ended_) return false;
    const char* from = buffer_ + scan_;
    const std::size_t size = end_ - scan_;
    if (!lone_cr_ends_line_) return std::memchr(from, '\n', size) == nullptr;
    // A CR ends a line once the byte after it is there (it may make CR LF): the first line end
    // found in one search, as next() searches (the table mode asks before every row).
    const std::size_t at =
        find_in_set(std::string_view(from, size), ByteSet{'\n', '\r', '\n', '\r'});
    return at == std::string_view::npos || (from[at] == '\r' && at + 1 == size);
}

bool LineSource::fill() {
    if (ended_) return false;
    if (before_read_ != nullptr) before_read_->before_read();
    char* const buffer = storage_.get();
    if (begin_ > 0) {  // keep the start of the current line, drop what was given
        const std::size_t kept = end_ - begin_;
        std::memmove(buffer, buffer + begin_, kept);
        scan_ -= begin_;
        end_ = kept;
        begin_ = 0;
    }
    if (scan_ >= max_length_) {  // a line too long: keep its start, drop what has been searched
        if (overflow_ != nullptr) {
            if (!too_long_) overflow_->write(std::string_view(buffer, max_length_));
            overflow_->write(std::string_view(buffer + max_length_, scan_ - max_length_));
        }
        too_long_ = true;
        std::memmove(buffer + max_length_, buffer + scan_, end_ - scan_);
        end_ = max_length_ + (end_ - scan_);
        scan_ = max_length_;
    }
    const std::size_t n = input_->read(buffer + end_, capacity_ - end_);
    if (n == 0) {
        ended_ = true;
        return false;
    }
    end_ += n;
    read_ += n;
    return true;
}

std::optional<LineSource::Line> LineSource::next() {
    for (;;) {
        // The first line end from where the search stopped: LF, or CR too.
        const char* from = buffer_ + scan_;
        const char* found = nullptr;
        if (lone_cr_ends_line_) {
            const std::size_t at =
                find_in_set(std::string_view(from, end_ - scan_), ByteSet{'\n', '\r', '\n', '\r'});
            if (at != std::string_view::npos) found = from + at;
        } else {
            found = static_cast<const char*>(std::memchr(from, '\n', end_ - scan_));
        }
        if (found == nullptr) {
            scan_ = end_;
            if (fill()) continue;
            if (begin_ == end_ && !too_long_) return std::nullopt;
        } else if (*found == '\r' && found + 1 == buffer_ + end_ && !ended_) {
            // CR LF or a lone CR: that needs the next byte
            scan_ = static_cast<std::size_t>(found - buffer_);
            fill();
            continue;
        }
        std::size_t stop = found != nullptr ? static_cast<std::size_t>(found - buffer_) : end_;
        std::size_t next = stop;
        if (found != nullptr) {
            next = stop + 1;
            if (*found == '\r' && next < end_ && buffer_[next] == '\n') ++next;  // CR LF
        }
        // (Past a line's kept start, the byte before is one of the dropped ones.)
        if ((found == nullptr || *found == '\n') && stop > begin_ + (too_long_ ? max_length_ : 0) &&
            buffer_[stop - 1] == '\r') {
            --stop;  // CR LF found at its LF, or a CR that ends the input
        }
        const bool too_long = too_long_ || stop - begin_ > max_length_;
        if (too_long && overflow_ != nullptr) {  // what of it is not given to the sink yet
            const char* const start = buffer_ + begin_;
            if (!too_long_) overflow_->write(std::string_view(start, max_length_));
            overflow_->write(std::string_view(start + max_length_, stop - begin_ - max_length_));
        }
        const Line line{std::string_view(buffer_ + begin_, std::min(stop - begin_, max_length_)),
                        too_long, std::string_view(buffer_ + stop, next - stop), line_offset_};
        line_offset_ = read_ - (end_ - next);
        begin_ = scan_ = next;
        too_long_ = false;
        return line;
    }
}

}  // namespace effrad
