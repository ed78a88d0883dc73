#include "app/dialogs/JoypadConfig.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/drivers/X11SdlInput.h"
#include "app/drivers/input_config.h"

namespace {

constexpr int kCaptureIntervalMs = 200;
// The dialog whose timer runs the capture; the driver reports to it.
InputFieldsDialog* capturingDialog = nullptr; // not saved: the open dialog

void sendToCapturingDialog(int device, int subCode) {
    if (capturingDialog) capturingDialog->takeCapturedKey(device, subCode);
}

std::vector<u16> joypadCodes(int controller) {
    const JoypadConfigEdit e = beginJoypadConfig(controller);
    std::vector<u16> codes;
    for (const InputConfigField& f : joypadConfigFields())
        codes.push_back(e.keys[size_t(f.binding)]);
    return codes;
}

} // namespace

InputFieldsDialog::InputFieldsDialog(wxWindow* parent, const char* title, Input* input,
                                     const std::vector<Field>& fields)
    : wxDialog(parent, wxID_ANY, title), input_(input), timer_(this) {
    auto* grid = new wxFlexGridSizer(2, 6, 10);
    for (const Field& f : fields) {
        grid->Add(new wxStaticText(this, wxID_ANY, f.label), 0, wxALIGN_CENTER_VERTICAL);
        auto* box = new wxTextCtrl(this, f.controlId, "", wxDefaultPosition, wxSize(160, -1),
                                   wxTE_READONLY);
        box->ChangeValue(wxString::FromUTF8(input ? input->describeKeyCode(f.code) : ""));
        // Typed characters never edit the field.
        box->Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
        grid->Add(box, 1, wxEXPAND);
        boxes_.push_back(box);
        codes_.push_back(f.code);
    }
    grid->AddGrowableCol(1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            applyFields();
            EndModal(wxID_OK);
        },
        wxID_OK);
    Bind(wxEVT_TIMER, &InputFieldsDialog::onTimer, this);
    Bind(wxEVT_CHAR_HOOK, &InputFieldsDialog::onCharHook, this);
    capturingDialog = this;
    inputSettings.sendJoypadKey = sendToCapturingDialog;
    timer_.Start(kCaptureIntervalMs);
    CentreOnParent();
}

InputFieldsDialog::~InputFieldsDialog() {
    timer_.Stop();
    if (capturingDialog == this) {
        capturingDialog = nullptr;
        inputSettings.sendJoypadKey = nullptr;
    }
}

void InputFieldsDialog::takeCapturedKey(int device, int subCode) {
    wxWindow* focus = FindFocus();
    for (size_t i = 0; i < boxes_.size(); i++) {
        if (boxes_[i] != focus) continue;
        codes_[i] = capturedKeyCode(device, subCode);
        boxes_[i]->ChangeValue(
            wxString::FromUTF8(input_ ? input_->describeKeyCode(codes_[i]) : ""));
        // On to the next field; after the last, the OK button.
        if (i + 1 < boxes_.size())
            boxes_[i + 1]->SetFocus();
        else if (wxWindow* ok = FindWindow(wxID_OK))
            ok->SetFocus();
        return;
    }
}

void InputFieldsDialog::onTimer(wxTimerEvent&) {
    // The first capture after opening only takes the keys' state, so a key held while the
    // dialog opens is not bound.
    if (input_) input_->reportNewKeyPresses();
}

void InputFieldsDialog::onCharHook(wxKeyEvent& event) {
    const int k = event.GetKeyCode();
    const bool inField = std::find(boxes_.begin(), boxes_.end(), FindFocus()) != boxes_.end();
    // In a field, Enter and Escape are keys to bind, not the dialog's buttons.
    if (inField && (k == WXK_RETURN || k == WXK_NUMPAD_ENTER || k == WXK_ESCAPE)) return;
    event.Skip();
}

JoypadConfig::JoypadConfig(wxWindow* parent, Input* input, int controller)
    : InputFieldsDialog(parent, "Joypad setup", input,
                        [&] {
                            std::vector<Field> fields;
                            const std::vector<u16> codes = joypadCodes(controller);
                            size_t i = 0;
                            for (const InputConfigField& f : joypadConfigFields())
                                fields.push_back({f.controlId, f.label, codes[i++]});
                            return fields;
                        }()),
      controller_(joypadConfigIndex(controller)) {}

void JoypadConfig::applyFields() {
    JoypadConfigEdit e = beginJoypadConfig(controller_);
    int i = 0;
    for (const InputConfigField& f : joypadConfigFields())
        e.keys[size_t(f.binding)] = fieldCode(i++);
    applyJoypadConfig(e, input_);
}

MotionConfig::MotionConfig(wxWindow* parent, Input* input)
    : InputFieldsDialog(parent, "Motion Sensor", input, [] {
          std::vector<Field> fields;
          const MotionConfigEdit e = beginMotionConfig();
          for (const InputConfigField& f : motionConfigFields())
              fields.push_back({f.controlId, f.label, e.keys[size_t(f.binding)]});
          return fields;
      }()) {}

void MotionConfig::applyFields() {
    MotionConfigEdit e = beginMotionConfig();
    int i = 0;
    for (const InputConfigField& f : motionConfigFields())
        e.keys[size_t(f.binding)] = fieldCode(i++);
    applyMotionConfig(e, input_);
}
