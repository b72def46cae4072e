// WAV files judged as a cart's audio is when it is read, then through the file player's open path
// and play on the capture device: a file the check takes opens, and plays to its end without its
// data stopping to decode or its file ending before its data; any other plays a few buffers.
#include "carts/Vantor_Cart_Routines.h"
#include "fuzz/FuzzApplication.h"
#include "platform/MessageBox.h"
#include "platform/WaveCapture.h"
#include "player_controls/FlennPlayer.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct Player {
    FlennPlayer control;
    bool ended = false;
};

Player& ThePlayer() {
    static QTemporaryDir dir;
    static QApplication* app = [] {
        setenv("VNTZEL_WINDIR", dir.path().toStdString().c_str(), 1);
        setenv("VNTZEL_REGISTRY", (dir.path() + "/hive.txt").toStdString().c_str(), 1);
        setenv("VNTZEL_WAVE_OUT_DEVICES", "capture", 1);
        setenv("VNTZEL_WAVE_IN_DEVICES", "null", 1);
        Platform::SetMsgBoxHook(
            [](const Platform::ShownBox& box) { return Platform::DefaultAnswer(box.buttons); });
        return &FuzzSupport::Application<QApplication>();
    }();
    (void)app;
    static Player* player = [] {
        auto* p = new Player;
        p->control.InitProperties();
        p->control.SetReportErrors(false);
        QObject::connect(&p->control, &FlennPlayer::AudioEndReached, [p] { p->ended = true; });
        return p;
    }();
    return *player;
}

// Plays on the capture device's clock until its end, at most steps of 100 ms.
void Play(Player& player, int steps) {
    player.ended = false;
    player.control.PlayAudio();
    for (int i = 0; i < steps && !player.ended; ++i) {
        Platform::WaveCapture::AdvanceMilliseconds(100);
        QCoreApplication::sendPostedEvents();
        player.control.PositionTick();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Player& player = ThePlayer();
    static std::string path =
        QDir::tempPath().toStdString() + "/vntzel-fuzz-" + std::to_string(getpid()) + ".wav";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    std::string why;
    const int fault = Vantor_Cart_Routines::AudioFaultOf(bytes, why);
    const bool taken = fault == 0 || fault == Platform::FileImages::kOnceSteady;
    if (player.control.OpenAudio(path) != 0) {
        if (taken) std::abort(); // the check took a file the player cannot open
        return 0;
    }
    if (taken) {
        // Whole, at most the longest a 64 KB file lasts, and a second more.
        Play(player, static_cast<int>(player.control.TotalAudioLength() * 10) + 10);
        if (!player.ended || player.control.DecodeStopped() || player.control.FileCut())
            std::abort(); // the check took audio the player does not play to its end
    } else {
        Play(player, 4);
        player.control.SeekPercentage(50, true);
    }
    player.control.CloseAudio();
    Platform::WaveCapture::Reset(); // what came out is not kept from run to run
    return 0;
}
