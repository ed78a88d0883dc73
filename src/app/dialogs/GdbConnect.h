#pragma once
// The two GDB connection dialogs: "GDB connection" asks for the port (and whether to listen
// beyond this machine) and opens the listening socket; "Waiting..." shows the port and waits
// for the debugger, polling the socket, until it connects or the user cancels.

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;

class GdbPortDlg : public wxDialog {
public:
    explicit GdbPortDlg(wxWindow* parent);
    int listenSocket() const { return listenSocket_; }
    unsigned port() const { return port_; }

private:
    void onOk(wxCommandEvent& event);

    wxTextCtrl* portBox_ = nullptr;
    wxCheckBox* everyInterface_ = nullptr;
    int listenSocket_ = -1;
    unsigned port_ = 0;
};

class GdbWaitingDlg : public wxDialog {
public:
    GdbWaitingDlg(wxWindow* parent, int listenSocket, unsigned port);
    ~GdbWaitingDlg() override;

private:
    void onPoll(wxTimerEvent& event);
    void onCancel(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void cancel();

    int listenSocket_;
    wxTimer* timer_ = nullptr;
};

// Both dialogs in turn; true once a debugger connected (the stub then holds the sockets and
// the machine).
bool runGdbConnectDialogs(wxWindow* parent);
