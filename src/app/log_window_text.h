#pragma once
// The logging window's text without a window: the log arrives in pieces with bare line
// feeds; the window holds it with CR LF line ends (and saves it so). A CR that ends one
// piece and an LF that starts the next are one line end, not two.

#include <string>
#include <string_view>

class LogLineEnds {
public:
    // The piece with every LF that does not follow a CR (in this piece or at the end of the
    // last one) turned into CR LF.
    std::string convert(std::string_view piece);
    void reset() { lastWasCr_ = false; }

private:
    bool lastWasCr_ = false;
};

class LogWindowText {
public:
    // Starts from the whole log so far.
    void assign(std::string_view wholeLog);
    // Appends the piece; returns what the edit control adds (logDisplayText of it, a line
    // end split over two pieces shown once).
    std::string append(std::string_view piece);
    void clear();
    const std::string& text() const { return text_; }

private:
    LogLineEnds ends_;
    std::string text_;
    bool shownCr_ = false; // the text shown so far ends with a CR already shown as a line end
};

// The text the window's edit control shows: CR LF and lone CR as the toolkit's line feed.
std::string logDisplayText(std::string_view crlfText);
// Writes the text as it is; false when the file could not be written (no partial file is
// left behind).
bool saveLogText(const std::string& path, const std::string& crlfText);
