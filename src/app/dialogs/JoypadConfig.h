#pragma once
// "Joypad setup" (the thirteen bindings of one controller) and "Motion Sensor" (the four
// tilt bindings). Each field takes the next key or joystick input the input driver's key
// capture reports while it has the focus, shows its name and hands the focus on; typing,
// Enter and Escape do not edit the field or close the dialog. OK writes the bindings.

#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "app/drivers/Input.h"
#include "gba/types.h"

class wxTextCtrl;

class InputFieldsDialog : public wxDialog {
public:
    ~InputFieldsDialog() override;

    // The binding a field holds now (tests and the OK handler).
    u16 fieldCode(int i) const { return codes_[size_t(i)]; }
    int fieldCount() const { return int(codes_.size()); }
    // A captured key for the focused field: device and sub-code, as the driver sends them.
    void takeCapturedKey(int device, int subCode);

protected:
    struct Field {
        int controlId;
        const char* label;
        u16 code;
    };
    InputFieldsDialog(wxWindow* parent, const char* title, Input* input,
                      const std::vector<Field>& fields);
    // OK: write the fields' codes into the bindings.
    virtual void applyFields() = 0;

    Input* input_;

private:
    void onTimer(wxTimerEvent& event);
    void onCharHook(wxKeyEvent& event);

    std::vector<wxTextCtrl*> boxes_;
    std::vector<u16> codes_;
    wxTimer timer_;
};

class JoypadConfig : public InputFieldsDialog {
public:
    // Any controller index but 0-3 edits controller 0.
    JoypadConfig(wxWindow* parent, Input* input, int controller);

private:
    void applyFields() override;
    int controller_;
};

class MotionConfig : public InputFieldsDialog {
public:
    MotionConfig(wxWindow* parent, Input* input);

private:
    void applyFields() override;
};
