/*
 * Turns key-down and key-up messages into one captured combination. keyDown_ records what is held
 * now; the modifiers, main key and second key are the captured part, which keyText and
 * hasKeyCombination read. The main key can stay captured after its release, but a second key that
 * is still held takes its place.
 */
#include "app/key_capture.h"

#include <cstring>

#include "app/drivers/KeyCodes.h"

namespace {

bool isModifier(u16 code) {
    return code == kVkShift || code == kVkControl || code == kVkAlt;
}

} // namespace

void KeyCapture::updateModifiers() {
    ctrl_ = down(kVkControl);
    alt_ = down(kVkAlt);
    shift_ = down(kVkShift);
}

void KeyCapture::keyDown(u16 code) {
    // Codes from 256 up have no slot, so down() reports them as not held.
    if (code < 256) keyDown_[code] = 1;
    updateModifiers();
    if (isModifier(code)) {
        // A modifier keeps the main key while it is held; a second key still held takes
        // its place; else the combination is the modifiers alone.
        if (!down(mainKey_)) {
            if (secondKey_ && down(secondKey_)) {
                mainKey_ = secondKey_;
                secondKey_ = 0;
            } else {
                mainKey_ = 0;
            }
        }
    } else if (code != mainKey_) {
        // With A held, pressing B makes B the main key and A the second, shown as B(A). A repeated
        // message for the main key does not get here, so it leaves the pair alone.
        secondKey_ = down(mainKey_) ? mainKey_ : 0;
        mainKey_ = code;
    }
    if (secondKey_ && !down(secondKey_)) secondKey_ = 0;
}

void KeyCapture::keyUp(u16 code) {
    if (code < 256) keyDown_[code] = 0;
    // Releasing a modifier keeps the modifiers as captured, so Ctrl+A survives letting go.
    if (isModifier(code)) return;
    updateModifiers();
    if (!secondKey_) return;
    if (!down(mainKey_)) {
        mainKey_ = secondKey_;
        secondKey_ = 0;
    }
    if (secondKey_ && !down(secondKey_)) secondKey_ = 0;
}

void KeyCapture::focusLost() {
    std::memset(keyDown_, 0, sizeof keyDown_);
}

bool KeyCapture::hasKeyCombination() const {
    return mainKey_ || ctrl_ || alt_ || shift_;
}

// Leaves out untouched when nothing is captured. The second key is not part of the result.
bool KeyCapture::getKeyCombination(KeyCombination& out) const {
    if (!hasKeyCombination()) return false;
    out = {mainKey_, ctrl_, alt_, shift_};
    return true;
}

void KeyCapture::resetKeyCombination() {
    std::memset(keyDown_, 0, sizeof keyDown_);
    ctrl_ = alt_ = shift_ = false;
    mainKey_ = secondKey_ = 0;
    refreshText_ = true;
}

std::string KeyCapture::keyText() const {
    std::string text;
    const auto part = [&](const char* name) {
        if (!text.empty()) text += '+';
        text += name;
    };
    if (ctrl_) part("Ctrl");
    if (alt_) part("Alt");
    if (shift_) part("Shift");
    if (mainKey_)
        if (const char* name = virtualKeyName(mainKey_)) part(name);
    if (secondKey_)
        if (const char* name = virtualKeyName(secondKey_)) text += std::string("(") + name + ")";
    return text;
}

bool KeyCapture::takeTextRefresh() {
    const bool r = refreshText_;
    refreshText_ = false;
    return r;
}
