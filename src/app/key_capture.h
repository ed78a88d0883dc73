#pragma once
// The key-capture box's rules: which keys are held, the combination it captured (Ctrl, Alt,
// Shift, a main key and a second key still held from before) and the text it shows
// ("Ctrl+Shift+F5", "B(A)"). The toolkit's field feeds it every key message and shows
// keyText(); it swallows the keys, so typing never edits the text.

#include <string>

#include "gba/types.h"

struct KeyCombination {
    u16 key = 0;
    bool ctrl = false, alt = false, shift = false;
};

class KeyCapture {
public:
    KeyCapture() { resetKeyCombination(); }

    // Key down or up of a virtual-key code (Shift 16, Ctrl 17, Alt 18 are the modifiers).
    void keyDown(u16 code);
    void keyUp(u16 code);
    // Gaining the focus selects the text and has it set again; losing it forgets which
    // keys are held, not the combination.
    void focusGained() { refreshText_ = true; }
    void focusLost();

    // False when no key and no modifier is captured.
    bool getKeyCombination(KeyCombination& out) const;
    bool hasKeyCombination() const;
    void resetKeyCombination();

    u16 mainKey() const { return mainKey_; }
    u16 secondKey() const { return secondKey_; }
    // The text of the combination.
    std::string keyText() const;
    // Whether the field must set its text even when it reads the same (clears the flag).
    bool takeTextRefresh();

private:
    bool down(u16 code) const { return code < 256 && keyDown_[code] != 0; }
    void updateModifiers();

    u8 keyDown_[256];
    bool refreshText_ = true;
    bool ctrl_ = false, alt_ = false, shift_ = false;
    u16 mainKey_ = 0, secondKey_ = 0;
};
