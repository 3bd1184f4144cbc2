// Whole-screen copies for pop-ups: a stack of 4000-byte blocks in the adapter's
// own layout. Releasing a save frees it and every save taken after it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "screen/console.h"

namespace doduv {

// A handle to one block on the stack; empty until taken, and again once released.
struct ScreenSave {
    int depth = -1;
    bool held() const { return depth >= 0; }
};

class ScreenSaveStack {
   public:
    ScreenSaveStack();
    size_t held() const { return blocks_.size(); }
    const CellBuffer& block(const ScreenSave& s) const;

    // Where new blocks come from; a test may make it fail to see the out-of-memory stop.
    std::function<std::unique_ptr<CellBuffer>()> allocate;

   private:
    friend void saveScreen(const Console&, ScreenSaveStack&, ScreenSave&);
    friend void restoreScreen(Console&, ScreenSaveStack&, ScreenSave&, bool);
    std::vector<std::unique_ptr<CellBuffer>> blocks_;
};

void saveScreen(const Console& con, ScreenSaveStack& stack, ScreenSave& slot);
void restoreScreen(Console& con, ScreenSaveStack& stack, ScreenSave& save, bool release);

}  // namespace doduv
