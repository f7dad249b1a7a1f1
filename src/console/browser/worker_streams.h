// The streams of the table mode in a Web Worker (web/table-worker.js supplies these as properties
// of the module object):
//
//   effradRead(size)               the next piece of the chosen file, at most `size` bytes, read
//                                  synchronously (FileReaderSync); empty at its end
//   effradWrite(stream, bytes)     takes a piece of the results (stream 1) or of the messages
//                                  about refused rows (stream 2)
#pragma once

#include <cstddef>
#include <string_view>

#include "text/byte_stream.h"

namespace effrad {

class WorkerFileSource final : public ByteSource {
public:
    std::size_t read(char* buffer, std::size_t size) override;
};

class WorkerSink final : public ByteSink {
public:
    // 1: the results, 2: the messages.
    explicit WorkerSink(int stream) : stream_(stream) {}
    void write(std::string_view bytes) override;

private:
    int stream_;
};

}  // namespace effrad
