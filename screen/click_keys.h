// Setting what a click stands for while one screen waits for keys: a scope that puts
// the map of the screen below back when the screen returns, however it returns, and
// the map of a screen that waits for any key.
#pragma once

#include <string>
#include <utility>

#include "base/pc_keys.h"
#include "screen/console.h"

namespace doduv {

class ClickKeysScope {
   public:
    // An empty map: no click means anything while the scope lasts.
    ClickKeysScope(Console& con, Console::ClickKeys keys) : con_(con), below_(con.clickKeys()) {
        con_.setClickKeys(std::move(keys));
    }
    ~ClickKeysScope() { con_.setClickKeys(std::move(below_)); }
    ClickKeysScope(const ClickKeysScope&) = delete;
    ClickKeysScope& operator=(const ClickKeysScope&) = delete;

   private:
    Console& con_;
    Console::ClickKeys below_;
};

// Where a screen waits for any key: a press of either button anywhere is one key byte,
// Escape, which closes it and leaves nothing over for the screen below. The wheel does nothing.
inline std::string closingClickKeys(const MouseClick& click) {
    const bool press = click.button == MouseClick::Button::left || click.button == MouseClick::Button::right;
    return press ? std::string(1, char(keyEscape)) : std::string();
}

}  // namespace doduv
