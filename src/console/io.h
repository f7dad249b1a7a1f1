// File-descriptor helpers shared by the terminal and the stream.
#pragma once

#include <string_view>

namespace effrad {

// Writes all of `bytes`, retrying short writes, EINTR and EAGAIN. Returns false when the
// descriptor fails for good (a closed terminal or pipe): output then has nowhere to go, and the
// program carries on as a console that reports no failures.
bool write_all(int fd, std::string_view bytes);

}  // namespace effrad
