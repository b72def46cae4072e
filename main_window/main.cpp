// VNTZEL: plays the local advert breaks of one transmitter split.
#include "breaks/LogFetcher.h"
#include "core/GeneralFunctions.h"
#include "core/KeptLines.h"
#include "core/MainSettings.h"
#include "core/Registry.h"
#include "core/StationHold.h"
#include "core/TraceBudget.h"
#include "main_window/CommandLine.h"
#include "main_window/frmMain.h"
#include "main_window/frmMain_Load.h"
#include "platform/FileWork.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Text1252.h"
#include "platform/VB.h"
#include "settings_dialogs/LibraryRegistration.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QSocketNotifier>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// How long the end waits for working logs being written.
constexpr int kStoresEndMs = 3000;

int signalPipe[2] = {-1, -1};

void OnStopSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT close the main window, so shut-down runs as for its close box.
void CloseMainWindowOnStopSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte = 0;
        [[maybe_unused]] ssize_t read = ::read(signalPipe[0], &byte, 1);
        if (MainWindow::frmMain* main = MainWindow::MainFormIfLoaded())
            main->close();
        else
            QCoreApplication::quit();
    });
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
}

// Qt's own notices (a missing runtime folder, window hints the platform cannot take): in a
// headless run they go to the trace log, so the ready line is the first thing printed; errors
// reach the terminal too. Until the kind of run is known they are held back.
struct QtNotices {
    QtMessageHandler terminal = nullptr;
    bool decided = false;
    bool toTrace = false;
    std::vector<std::pair<QtMsgType, QString>> held;
};

QtNotices& Notices() {
    static QtNotices notices;
    return notices;
}

// The trace writer escapes any control characters of the notice.
void TraceQtNotice(const QString& text) {
    GeneralFunctions::WriteDebugLine("Qt: " + Platform::ToWindows1252(text), -1);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QtNotices& notices = Notices();
    if (!notices.decided && type != QtFatalMsg) {
        notices.held.emplace_back(type, text);
        return;
    }
    const bool error = type == QtCriticalMsg || type == QtFatalMsg;
    if (!notices.toTrace || error) notices.terminal(type, context, text);
    if (notices.toTrace) TraceQtNotice(text);
}

// Qt's notices from now on go where the run wants them, the held ones first.
void DecideQtNotices(bool headless) {
    QtNotices& notices = Notices();
    notices.decided = true;
    notices.toTrace = headless;
    for (const auto& [type, text] : std::exchange(notices.held, {}))
        OnQtMessage(type, QMessageLogContext(), text);
}

// A box's or a reason's text as one terminal line: its lines joined by spaces, control
// characters (the code page's undefined bytes too) escaped, in the terminal's encoding. Paths
// in it keep the host's bytes.
std::string TerminalText(const std::string& text) {
    std::string joined, line;
    auto addLine = [&] {
        line = VB::Trim(line);
        if (!line.empty()) joined += (joined.empty() ? "" : " ") + line;
        line.clear();
    };
    for (char c : text) {
        if (c == '\r' || c == '\n')
            addLine();
        else
            line += c;
    }
    addLine();
    QString shown;
    for (QChar ch : Platform::FromHostOrWindows1252(
             GeneralFunctions::TraceText(joined, GeneralFunctions::kMaxTraceLine))) {
        if (ch.category() == QChar::Other_Control)
            shown += QString::asprintf("\\x%02X", ch.unicode());
        else
            shown += ch;
    }
    return shown.toLocal8Bit().toStdString();
}

// Standard error carries what a user must read: boxes answered headless, failures told and why
// the program ends; standard output only the ready line.
void TellUser(const std::string& text) {
    std::fprintf(stderr, "VNTZEL: %s\n", TerminalText(text).c_str());
    std::fflush(stderr);
}

std::string AnswerName(int answer) {
    static const char* const names[] = {"OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    return answer >= Platform::vbOK && answer <= Platform::vbNo ? names[answer - 1]
                                                                : std::to_string(answer);
}

// The station's settings file as the command line names it, and as it is on disk (found ignoring
// case, links followed).
std::string SettingsNamed() {
    return Platform::ProfilePath(MainSettings::ChooseMainIniFile());
}

std::string SettingsOnDisk() {
    const std::string named = Platform::ResolveExisting(SettingsNamed());
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(named, ec);
    return ec ? named : real.string();
}

std::string Digest(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .left(16)
        .toUpper()
        .toStdString();
}

// This copy stops: another copy holds its station now. Said, and ended as a start-up that stops.
int& StopCode() {
    static int code = 0;
    return code;
}

void StopThisCopy(const std::string& why) {
    GeneralFunctions::TellProblem("This copy of the program stops: " + why);
    StopCode() = 1;
    if (MainWindow::frmMain* main = MainWindow::MainFormIfLoaded())
        main->close();
    else
        QCoreApplication::quit();
}

// This copy's hold of its station.
StationHold::Station& Station() {
    static StationHold::Station station(
        StationHold::ThisMachine(),
        "process " + std::to_string(::getpid()) + ", settings " + SettingsNamed(),
        [](const std::string& text) { GeneralFunctions::TellProblem(text); }, StopThisCopy);
    return station;
}

// The station's file of kept lines: on this machine's own disk (the Windows folder), named for
// the station's record of breaks done.
std::string KeptLinesFile() {
    return Platform::JoinPath(GeneralFunctions::GetWindowsFolder(),
                              "VNTZEL-" + Digest(Station().Key()) + ".KEPT");
}

// Where the registry remembers the kept-lines file this settings file used last.
constexpr const char* kKeptKey = "Software\\OrburyCo\\Vantor v2\\Kept Lines";

// The places where earlier runs kept this station's lines: the older name in the Windows folder
// and beside the settings file (named after it: "VNTZEL.KEPT" for "VNTZEL.INI"), and the file
// this settings file used last (its station's records changed since).
std::vector<std::string> EarlierKeptFiles(const std::string& kept) {
    const std::string settings = SettingsOnDisk();
    const std::string name = GeneralFunctions::GetFileTitle(settings) + ".KEPT";
    std::vector<std::string> places{
        Platform::ResolveExisting(Platform::JoinPath(GeneralFunctions::GetWindowsFolder(), name)),
        Platform::ResolveExisting(
            Platform::JoinPath(GeneralFunctions::GetDirectoryPart(settings, false), name)),
        Registry::GetRegString(Platform::HKEY_CURRENT_USER, kKeptKey, Digest(settings), "")};
    std::vector<std::string> earlier;
    for (const std::string& place : places)
        if (!place.empty() && place != kept &&
            std::find(earlier.begin(), earlier.end(), place) == earlier.end())
            earlier.push_back(place);
    return earlier;
}

// Holds the station for this run and takes its kept lines: empty, or why the start stops
// (another copy runs it).
std::string HoldStation() {
    MainSettings::LoadMainSettings(); // the records it writes
    const std::string held = Station().Hold(
        StationHold::RecordsOf(MainSettings::SplitSettingsOf(1),
                               MainSettings::Settings().General.LogRecFileInDestDirectory != 0));
    if (!held.empty()) return held;
    const std::string kept = KeptLinesFile();
    const std::string stopped = KeptLines::KeepOnThisMachine(kept, EarlierKeptFiles(kept));
    if (stopped.empty())
        Registry::SaveRegString(Platform::HKEY_CURRENT_USER, kKeptKey, Digest(SettingsOnDisk()),
                                kept, "");
    return stopped;
}

void SetCommandLine(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(Platform::ToWindows1252(QString::fromLocal8Bit(argv[i])));
    MainWindow::SetCommandLine(MainWindow::JoinArguments(arguments));
}

} // namespace

int main(int argc, char** argv) {
    // A file size limit refuses writes with EFBIG, as a full disk does, instead of ending us.
    std::signal(SIGXFSZ, SIG_IGN);
    Notices().terminal = qInstallMessageHandler(OnQtMessage);
    QApplication app(argc, argv);
    app.setApplicationName("VNTZEL");
    app.setQuitOnLastWindowClosed(false);
    SetCommandLine(argc, argv);
    MainWindow::ApplyDebugSwitch();
    DecideQtNotices(Platform::MsgBoxIsHeadless());
    GeneralFunctions::LoadOSVersion();
    // Boxes answered without a display are told on standard error and traced.
    if (Platform::MsgBoxIsHeadless()) {
        GeneralFunctions::AddProblemTeller(TellUser);
        Platform::SetMsgBoxObserver([](const Platform::ShownBox& box) {
            TellUser("message box answered " + AnswerName(box.answer) + ": " + box.prompt);
            GeneralFunctions::WriteDebugLine(
                "Message box answered " + std::to_string(box.answer) + ": " + box.prompt, -1);
        });
    }
    GeneralFunctions::WriteDebugLineNest(
        "VNTZEL started: command line \"" + MainWindow::CommandLine().CommandLineText +
            "\", Windows folder " + GeneralFunctions::GetWindowsFolder(),
        -1, GeneralFunctions::dkReset);
    Platform::FileWork::SetSlowTeller([](const Platform::FileWork::SlowNotice& notice) {
        GeneralFunctions::TellSlowFileWork(notice.what, notice.seconds, notice.ended);
        LogFetcher::HeardSlow(notice.lane, notice.what, notice.seconds, notice.ended);
    });
    LibraryRegistration::RegisterLibraries();
    CloseMainWindowOnStopSignals();
    // A station runs once: a second start ends here, as a start-up that stops. Lines a killed
    // run held for its files are written first.
    const std::string held = HoldStation();
    if (!held.empty()) {
        GeneralFunctions::WriteDebugLine("Start-up stopped: " + held, -1);
        TellUser("start-up stopped: " + held + " (exit code 1)");
        return 1;
    }

    int result = MainWindow::MDIForm_Load(MainWindow::MainForm());
    if (result == MainWindow::kStartupRunning) {
        if (Platform::MsgBoxIsHeadless()) {
            std::printf("%s\n", MainWindow::ReadyLine().c_str());
            std::fflush(stdout);
        }
        result = app.exec();
        if (StopCode() != 0) result = StopCode();
    } else {
        const std::string& reason = MainWindow::StartupStopReason();
        TellUser("start-up stopped" + (reason.empty() ? "" : ": " + reason) + " (exit code " +
                 std::to_string(result) + ")");
    }
    MainWindow::UnloadMainForm();
    // A working log being written, or whose write failed, is given a few seconds, whatever its
    // disk does; what is not written then is said lost.
    LogFetcher::FinishStores(kStoresEndMs);
    KeptLines::WriteBeforeEnd();
    // The run has ended: a thread still waiting on a hung share keeps no next start off air.
    KeptLines::EndOfRun();
    Station().LetGo();
    GeneralFunctions::WriteDebugLine("VNTZEL ended with code " + std::to_string(result), -1);
    return result;
}
