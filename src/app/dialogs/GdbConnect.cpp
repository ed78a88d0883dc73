#include "app/dialogs/GdbConnect.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/dialogs/DialogTexts.h"
#include "debug/gdb_connection.h"
#include "debug/gdb_socket.h"
#include "debug/gdb_stub.h"
#include "services/shell_services.h"

namespace {

constexpr int kPollMs = 50;

} // namespace

GdbPortDlg::GdbPortDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "GDB connection") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Port to wait for connection:"), 0,
                wxLEFT | wxRIGHT | wxTOP, 10);
    portBox_ = new wxTextCtrl(this, 1217, wxString::Format("%d", int(gdbDefaultPort)));
    column->Add(portBox_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    // The stub reads and writes the machine's memory without any password: only this
    // machine may connect unless the user says otherwise.
    everyInterface_ = new wxCheckBox(this, 1218, "Accept connections from other computers");
    column->Add(everyInterface_, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    column->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    applyDialogTexts(this, 535);
    Bind(wxEVT_BUTTON, &GdbPortDlg::onOk, this, wxID_OK);
    CentreOnParent();
    // Typing replaces the port; Enter takes it.
    portBox_->SetFocus();
    portBox_->SelectAll();
}

void GdbPortDlg::onOk(wxCommandEvent&) {
    u16 bound = 0;
    const int error = startGdbListening(portBox_->GetValue().utf8_string().c_str(),
                                        everyInterface_->GetValue(), &listenSocket_, &bound);
    if (error == kGdbErrorPort) {
        showErrorBox(0, "The port must be a number from 0 to 65535.");
        return;
    }
    if (error != 0) {
        showErrorBox(error, "%s", gdbSocketErrorText(error));
        EndModal(wxID_CANCEL);
        return;
    }
    port_ = bound;
    EndModal(wxID_OK);
}

GdbWaitingDlg::GdbWaitingDlg(wxWindow* parent, int listenSocket, unsigned port)
    : wxDialog(parent, wxID_ANY, "Waiting..."), listenSocket_(listenSocket) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Waiting for connection on port:"), 0, wxRIGHT, 6);
    row->Add(new wxStaticText(this, 1217, wxString::Format("%u", port)));
    column->Add(row, 0, wxALL, 10);
    column->Add(CreateButtonSizer(wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    applyDialogTexts(this, 536);
    Bind(wxEVT_BUTTON, &GdbWaitingDlg::onCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &GdbWaitingDlg::onClose, this);
    timer_ = new wxTimer(this);
    Bind(wxEVT_TIMER, &GdbWaitingDlg::onPoll, this);
    timer_->Start(kPollMs);
    CentreOnParent();
}

GdbWaitingDlg::~GdbWaitingDlg() {
    timer_->Stop();
    delete timer_;
}

void GdbWaitingDlg::onPoll(wxTimerEvent&) {
    if (listenSocket_ < 0 || !acceptGdbClient(listenSocket_, 0)) return;
    timer_->Stop();
    EndModal(wxID_OK);
}

void GdbWaitingDlg::cancel() {
    timer_->Stop();
    // Closing the listening socket lets the next connection bind the same port again.
    if (listenSocket_ >= 0) cancelGdbWaiting(&listenSocket_);
    EndModal(wxID_CANCEL);
}

void GdbWaitingDlg::onCancel(wxCommandEvent&) {
    cancel();
}

void GdbWaitingDlg::onClose(wxCloseEvent&) {
    cancel();
}

bool runGdbConnectDialogs(wxWindow* parent) {
    installGdbSocketTransport();
    GdbPortDlg portDlg(parent);
    if (portDlg.ShowModal() != wxID_OK) return false;
    GdbWaitingDlg waiting(parent, portDlg.listenSocket(), portDlg.port());
    return waiting.ShowModal() == wxID_OK;
}
