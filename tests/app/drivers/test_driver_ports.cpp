#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/app_clock.h"
#include "app/drivers/AVIWrite.h"
#include "app/drivers/DriverPorts.h"
#include "app/drivers/NullDrivers.h"
#include "app/drivers/SdlSound.h"
#include "app/frame_services.h"
#include "app/screen_messages.h"
#include "app/shell_ports.h"
#include "driver_test_util.h"
#include "gba/video_line.h"
#include "headless_shell.h"
#include "services/shell_settings.h"

// The shell's frame services reach the drivers through the ports, with their own settings.
TEST(DriverPorts, TheShellPresentsChoosesFiltersAndPlaysThroughTheDrivers) {
    resetHeadlessShell();
    FakeClock clock;
    setAppClock(&clock);
    std::vector<u8> screen(4 * 257 * 226, 0);
    screenBuffer = screen.data();
    NullDisplay display;
    NullSound sound;
    NullInput input;
    input.bits[0] = 0x41;
    installDriverPorts(&display, &sound, &input);

    appCore.videoMode = 1;
    appCore.filter = 8;
    ASSERT_TRUE(display.startOutput());
    EXPECT_EQ(display.outputWidth, 480); // the shell's choice, through resizeFilterOutput
    EXPECT_EQ(displaySettings.filterOutputWidth, 480);
    ASSERT_NE(displaySettings.pixelFilterFn, nullptr);

    textMethod = 2;
    postScreenMessage("hello", 3, 100, nullptr);
    shellPorts.display->presentFrame();
    EXPECT_EQ(display.framesPresented, 1);
    EXPECT_TRUE(display.lastImage.filtered);
    EXPECT_EQ(display.lastMessages, std::vector<std::string>{"hello"});
    clock.advance(100);
    shellPorts.display->presentFrame(); // expired for the platform text and for the shell
    EXPECT_TRUE(display.lastMessages.empty());
    EXPECT_FALSE(appCore.screenMessages[3].active);

    shellPorts.sound->playLooping();
    EXPECT_TRUE(shellPorts.sound->isPlaying());
    shellPorts.sound->submitSoundFrame();
    EXPECT_EQ(sound.blocksSubmitted, 1);
    EXPECT_EQ(shellPorts.input->readJoypadBits(0, true), 0x41u);

    removeDriverPorts();
    appCore.filter = 0;
    appCore.videoMode = 0;
    displaySettings = DisplaySettings();
    screenBuffer = nullptr;
    setAppClock(nullptr);
    resetHeadlessShell();
}

// An AVI the frame services open through the capture port belongs to the sound driver's
// recording: the driver's end closes it, and the port then does nothing.
TEST(DriverPorts, AviRecordingThroughTheCapturePortEndsWithTheSoundDriver) {
    resetHeadlessShell();
    captureState = CaptureState();
    installDriverPorts(nullptr, nullptr, nullptr);
    const std::string path = tempPath("zub_port.avi");
    AviRecorderPort* avi = shellPorts.capture->openAvi(path, 240, 160);
    ASSERT_NE(avi, nullptr);
    EXPECT_TRUE(captureState.aviRecording);
    std::vector<u8> frame(240 * 160 * 3, 0x40);
    avi->appendVideoFrame(frame.data(), int(frame.size()));
    avi->createAudioStream(2, 44100, 4, 16);
    avi->appendAudioBytes(frame.data(), 2940);
    avi->appendVideoFrame(frame.data(), int(frame.size()));
    EXPECT_FALSE(avi->isPaused());
    delete new SdlSound; // a sound driver's end
    EXPECT_FALSE(captureState.aviRecording);
    EXPECT_TRUE(avi->isPaused());
    avi->appendVideoFrame(frame.data(), int(frame.size())); // nothing: the recording ended
    const std::string probe = probeStreams(path);
    EXPECT_NE(probe.find("nb_read_frames=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
    std::remove(path.c_str());
    removeDriverPorts();
    resetHeadlessShell();
}
