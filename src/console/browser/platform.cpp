// The console of a run in a web page: always the drawn screen in the page's terminal widget, its
// lines edited by the one line-editing loop.

#include "console/platform.h"

#include <memory>

#include "console/browser/page_key_source.h"
#include "console/browser/page_presenter.h"
#include "console/editing_keyboard.h"
#include "console/screen_console.h"

namespace effrad {

namespace {

class PagePlatform final : public PlatformConsole {
public:
    ~PagePlatform() override {
        console_.flush();
        presenter_.finish();
    }
    PagePlatform() = default;
    PagePlatform(const PagePlatform&) = delete;
    PagePlatform& operator=(const PagePlatform&) = delete;

    Console& console() override { return console_; }
    KeyboardLines& keyboard() override { return keyboard_; }

private:
    PagePresenter presenter_;
    ScreenConsole console_{presenter_, kPageColumns, kPageRows};
    PageKeySource keys_{presenter_};
    EditingKeyboard keyboard_{console_, keys_};
};

}  // namespace

std::unique_ptr<PlatformConsole> open_console() {
    return std::make_unique<PagePlatform>();
}

}  // namespace effrad
