/*
 * Copies the console's cells onto a stack of blocks and puts them back. saveScreen leaves the new
 * block's index in the caller's slot, and restoreScreen finds the block again through it. The
 * cursor and current colours are not part of a copy.
 */
#include "screen/screen_save.h"

#include <new>
#include <stdexcept>

#include "ending/program_exit.h"

namespace doduv {

ScreenSaveStack::ScreenSaveStack()
    : allocate([] { return std::unique_ptr<CellBuffer>(new (std::nothrow) CellBuffer); }) {
    blocks_.reserve(3);
}

const CellBuffer& ScreenSaveStack::block(const ScreenSave& s) const {
    if (!s.held() || size_t(s.depth) >= blocks_.size())
        throw std::logic_error("restoring a screen save that is not held");
    return *blocks_[size_t(s.depth)];
}

void saveScreen(const Console& con, ScreenSaveStack& stack, ScreenSave& slot) {
    std::unique_ptr<CellBuffer> block = stack.allocate();
    if (!block) failWithCode(outOfMemoryExit, "out of memory for a screen copy");
    *block = con.screenCells;
    stack.blocks_.push_back(std::move(block));
    slot.depth = int(stack.blocks_.size()) - 1;
}

void restoreScreen(Console& con, ScreenSaveStack& stack, ScreenSave& save, bool release) {
    con.screenCells = stack.block(save);
    if (release) {
        // Cutting to depth drops this block too: releasing depth 1 of three leaves one.
        stack.blocks_.resize(size_t(save.depth));
        save.depth = -1;
    }
}

}  // namespace doduv
