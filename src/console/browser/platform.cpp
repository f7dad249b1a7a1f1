// The console of a run in a web page: always the drawn screen in the page's terminal widget.

#include "console/platform.h"

#include <memory>

#include "console/browser/page_console.h"

namespace effrad {

namespace {

class PagePlatform final : public PlatformConsole {
public:
    ~PagePlatform() override { console_.finish(); }

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return keyboard_; }

private:
    PageConsole console_;
    PageKeyboard keyboard_{console_};
};

}  // namespace

std::unique_ptr<PlatformConsole> open_console() {
    return std::make_unique<PagePlatform>();
}

}  // namespace effrad
