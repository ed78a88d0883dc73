/*
 * Keeps the log as CR LF text for saving and turns it back into bare line feeds for the edit
 * control. LogWindowText passes each piece through LogLineEnds, whose CR flag outlives the call,
 * so pieces must come in log order; assign and clear drop that flag.
 */
#include "app/log_window_text.h"

#include "app/FileSystem.h"

std::string LogLineEnds::convert(std::string_view piece) {
    std::string out;
    out.reserve(piece.size() + 8);
    for (char c : piece) {
        if (c == '\n' && !lastWasCr_) out += '\r';
        out += c;
        lastWasCr_ = c == '\r';
    }
    return out;
}

void LogWindowText::assign(std::string_view wholeLog) {
    ends_.reset();
    text_ = ends_.convert(wholeLog);
    shownCr_ = !text_.empty() && text_.back() == '\r';
}

std::string LogWindowText::append(std::string_view piece) {
    const std::string converted = ends_.convert(piece);
    text_ += converted;
    std::string_view rest = converted;
    // After "a\r" the control already shows a line end, so the next piece "\nb" adds only "b"
    // there, while text_ takes the LF as well.
    if (shownCr_ && !rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
    if (!converted.empty()) shownCr_ = converted.back() == '\r';
    return logDisplayText(rest);
}

void LogWindowText::clear() {
    ends_.reset();
    shownCr_ = false;
    text_.clear();
}

std::string logDisplayText(std::string_view crlfText) {
    std::string out;
    out.reserve(crlfText.size());
    for (size_t i = 0; i < crlfText.size(); i++) {
        const char c = crlfText[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < crlfText.size() && crlfText[i + 1] == '\n') i++;
        } else {
            out += c;
        }
    }
    return out;
}

bool saveLogText(const std::string& path, const std::string& crlfText) {
    return fileSystem().writeFile(path, crlfText);
}
