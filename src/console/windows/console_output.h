// The console output functions behind the console presenter, on a console screen buffer.
#pragma once

#include "console/wincon/console_presenter.h"
#include "console/windows/windows_api.h"

namespace effrad {

// The screen buffer's size and window as `info` tells them.
ConsoleGeometry console_geometry(const CONSOLE_SCREEN_BUFFER_INFO& info);

class WindowsConsoleOutput final : public ConsoleOutput {
public:
    explicit WindowsConsoleOutput(HANDLE output) : output_(output) {}

    std::optional<ConsoleGeometry> geometry() override;
    bool scroll(const CellRect& moved, const CellRect& clip, Position destination,
                ConsoleCell fill) override;
    // False also when the console wrote only part of the region: it clips the region to the
    // screen buffer.
    bool write(const CellRect& region, const std::vector<ConsoleCell>& cells) override;
    bool set_cursor(Position position) override;

private:
    HANDLE output_;
    std::vector<CHAR_INFO> cells_;  // kept between writes
};

}  // namespace effrad
