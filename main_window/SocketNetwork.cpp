#include "main_window/SocketNetwork.h"

#include "breaks/BreaksState.h"
#include "breaks/SplitEngine.h"
#include "breaks/ZEL_Common.h"
#include "carts/Audio_Player_FN.h"
#include "carts/PlayerWindows.h"
#include "core/GeneralFunctions.h"
#include "core/MainSettings.h"
#include "main_window/CartGroupButtons.h"
#include "main_window/CartGroupStartup.h"
#include "main_window/CommandLine.h"
#include "main_window/NetworkDoors.h"
#include "main_window/ProgramContext.h"
#include "network_control/NetSockets.h"
#include "network_control/modCorvane.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "platform/VB.h"

#include <QHostAddress>

#include <cstdio>

namespace MainWindow {

namespace {

int32_t WholeNumber(const std::string& text) {
    return modCorvane::LeadingNumber(text);
}

bool SettingOn(int16_t value) {
    return value != 0;
}

} // namespace

SocketNetwork::SocketNetwork(NetworkDoors& doors) : doors_(doors) {
    masterRetry_.setInterval(kMasterRetryMs);
    masterRetry_.setSingleShot(true);
    connect(&masterRetry_, &QTimer::timeout, this, [this] {
        ContextScope scope(doors_.Context());
        ConnectToMaster();
    });
    connect(&sckSlaves0_, &QTcpServer::newConnection, this, &SocketNetwork::OnSlaveRequest);
    NetSockets::PaceReading(&sckMaster);
    connect(&sckMaster, &QTcpSocket::readyRead, this, &SocketNetwork::OnMasterData);
    connect(&sckMaster, &QTcpSocket::connected, this, &SocketNetwork::MasterLinked);
    connect(&sckMaster, &QTcpSocket::disconnected, this, &SocketNetwork::OnMasterClose);
    connect(&sckMaster, &QTcpSocket::errorOccurred, this, &SocketNetwork::OnMasterError);
    heardAt_ = askedAt_ = Platform::Clock::TickCount();
    watchMaster_.setInterval(1000);
    connect(&watchMaster_, &QTimer::timeout, this, [this] {
        ContextScope scope(doors_.Context());
        WatchMaster();
    });
    connect(&sckAsk_, &QTcpSocket::connected, this, [this] { sckAsk_.write("STATUS?\r\n"); });
    connect(&sckAsk_, &QTcpSocket::readyRead, this, [this] {
        ContextScope scope(doors_.Context());
        sckAsk_.readAll();
        sckAsk_.abort();
        OnAskAnswered();
    });
}

SocketNetwork::~SocketNetwork() {
    CloseSockets();
}

bool SocketNetwork::NoNetwork() {
    return CommandLine().CommandLineText.find("/NONETWORK") != std::string::npos;
}

void SocketNetwork::Trace(const std::string& text) {
    GeneralFunctions::WriteDebugLine(text, -1);
}

void SocketNetwork::InitialiseNetworkSockets() {
    if (NoNetwork()) return;
    CloseSockets();
    if (!sckSlaves0_.listen(QHostAddress::Any,
                            static_cast<quint16>(Platform::FixedPort(Platform::SlavePort))))
        GeneralFunctions::FormatErrorMessage(
            "opening the connection that allows ZEL Slaves to connect",
            NetSockets::Number(sckSlaves0_.serverError()), false,
            sckSlaves0_.errorString().toStdString());
    doors_.Playout().Listen();
    ConnectToMaster();
    watchMaster_.start();
}

void SocketNetwork::CloseSockets() {
    masterRetry_.stop();
    watchMaster_.stop();
    sckAsk_.abort();
    if (sckSlaves0_.isListening()) sckSlaves0_.close();
    for (int16_t i = 1; i <= kSlaves; ++i)
        CloseSlave(i);
    AbortMaster();
    MasterReceiveBuffer.Clear();
}

void SocketNetwork::AbortMaster() {
    closingMaster_ = true;
    sckMaster.abort();
    closingMaster_ = false;
}

void SocketNetwork::ReconnectMaster() {
    masterRetry_.stop();
    AbortMaster();
    MasterUnlinked();
    // Another master: judged afresh.
    masterAnswers_ = false;
    heardAt_ = Platform::Clock::TickCount();
    ConnectToMaster();
}

void SocketNetwork::WatchMaster() {
    if (NoNetwork() || VB::Trim(MainSettings::Settings().Network.MasterName).empty()) return;
    const uint32_t now = Platform::Clock::TickCount();
    if (now - askedAt_ >= static_cast<uint32_t>(kAskMasterMs)) AskMaster();
    // A master whose port is closed to this machine is heard as long as its link is made.
    if (masterLinked_ && !masterAnswers_) MasterHeard();
    // Signed: it may have been heard since now was read.
    const int32_t silent = static_cast<int32_t>(Platform::Clock::TickCount() - heardAt_);
    if (silent < kNotHeardMs) return;
    if (masterLinked_) DropMasterLink();
    if (std::exchange(notHeard_, true)) return;
    Trace("NETWORK:master not heard for " + std::to_string(silent / 1000) + " s");
    if (SplitEngine* split = doors_.Split()) split->MasterNotHeard(silent / 1000);
}

void SocketNetwork::DropMasterLink() {
    Trace("NETWORK:master link dropped: the master is not heard");
    if (dropWire_) return dropWire_();
    AbortMaster();
    MasterUnlinked();
    MasterReceiveBuffer.Clear();
    masterRetry_.start();
}

void SocketNetwork::AskMaster() {
    askedAt_ = Platform::Clock::TickCount();
    if (wire_) return wire_(kMasterStatusPeer, "STATUS?\r\n");
    // One not answered by now is given up.
    sckAsk_.abort();
    sckAsk_.connectToHost(QString::fromStdString(VB::Trim(MainSettings::Settings().Network.MasterName)),
                          static_cast<quint16>(Platform::FixedPort(Platform::PlayoutControlPort)));
}

void SocketNetwork::OnAskAnswered() {
    if (!masterLinked_) return;
    masterAnswers_ = true;
    MasterHeard();
}

void SocketNetwork::MasterHeard() {
    heardAt_ = Platform::Clock::TickCount();
    if (std::exchange(notHeard_, false)) Trace("NETWORK:master heard again");
    if (SplitEngine* split = doors_.Split()) split->MasterHeard();
}

void SocketNetwork::ConnectToMaster() {
    const std::string master = VB::Trim(MainSettings::Settings().Network.MasterName);
    if (master.empty() || sckMaster.state() != QAbstractSocket::UnconnectedState) return;
    MasterReceiveBuffer.Clear();
    sckMaster.connectToHost(QString::fromStdString(master),
                            static_cast<quint16>(Platform::FixedPort(Platform::SlavePort)));
}

void SocketNetwork::SendMessageToNetwork(const std::string& Message, bool ToMaster, bool ToSlaves,
                                         int16_t SlaveToIgnore, bool AddCrLf) {
    if (NoNetwork()) return;
    std::string trace = "MSGOUT";
    if (ToMaster) trace += ":ToMaster";
    if (ToSlaves) trace += ":ToSlaves";
    if (SlaveToIgnore > 0) trace += ":SlaveToIgnore(" + std::to_string(SlaveToIgnore) + ")";
    Trace(trace + ":" + NetSockets::TraceExcerpt(Message));
    Relay(AddCrLf ? Message + "\r\n" : Message, ToMaster, ToSlaves, SlaveToIgnore);
}

void SocketNetwork::Relay(const std::string& text, bool ToMaster, bool ToSlaves,
                          int16_t SlaveToIgnore) {
    if (NoNetwork()) return;
    if (wire_) {
        if (ToMaster) wire_(0, text);
        for (int16_t i = 1; i <= kSlaves && ToSlaves; ++i)
            if (i != SlaveToIgnore && wiredSlaves_[i]) wire_(i, text);
        return;
    }
    if (ToMaster) sendWinSockMessage(&sckMaster, text);
    if (!ToSlaves) return;
    for (int16_t i = 1; i <= kSlaves; ++i)
        if (i != SlaveToIgnore) sendWinSockMessage(sckSlaves[i], text);
}

void SocketNetwork::sendWinSockMessage(QTcpSocket* Socket, const std::string& Message) {
    if (NetSockets::QueueText(Socket, Message) != NetSockets::Written::QueueFull) return;
    const std::string waiting = std::to_string(Socket->bytesToWrite()) + " bytes waiting";
    if (Socket == &sckMaster) {
        Trace("NETWORK:master does not read, " + waiting + ", dropped");
        AbortMaster();
        MasterUnlinked();
        MasterReceiveBuffer.Clear();
        masterRetry_.start();
        return;
    }
    for (int16_t i = 1; i <= kSlaves; ++i) {
        if (sckSlaves[i] != Socket) continue;
        Trace("NETWORK:slave " + std::to_string(i) + " (" + NetSockets::RemoteAddress(Socket) +
              ") does not read, " + waiting + ", dropped");
        NetSockets::CutOff(Socket, this, [this, i, Socket] {
            if (sckSlaves[i] == Socket) CloseSlave(i);
        });
    }
}

void SocketNetwork::Receive(LineFramer& buffer, const std::string& text, const std::string& from) {
    const bool wasOver = buffer.Discarding();
    if (buffer.Append(text) > 0 && !wasOver)
        Trace("NETWORK:" + from + " line longer than " +
              std::to_string(LineFramer::kMaxPendingLine) + " bytes, the rest dropped");
}

void SocketNetwork::Heard(int16_t Peer, const std::string& text) {
    if (Peer == 0) {
        ++masterReceives_;
        MasterHeard();
        Trace("MSTMSG:" + NetSockets::TraceExcerpt(text));
        const SplitEngine* split = doors_.Split();
        const std::string relayed = split && !split->MasterMarks() ? MarkedNamings(text) : text;
        Relay(join_ == Join::Cue ? JoinWordsForSlaves(relayed) : relayed, false, true, 0);
        Receive(MasterReceiveBuffer, text, "master");
        return;
    }
    Trace("SLVMSG(" + std::to_string(Peer) + "):" + NetSockets::TraceExcerpt(text));
    Relay(text, true, true, Peer);
    Receive(SlaveReceiveBuffers[Peer], text, "slave " + std::to_string(Peer));
}

void SocketNetwork::Received(int16_t Peer, const std::string& Text) {
    if (Peer == kMasterStatusPeer) {
        ContextScope scope(doors_.Context());
        return OnAskAnswered();
    }
    if (Peer < 0 || Peer > kSlaves) return;
    ContextScope scope(doors_.Context());
    Heard(Peer, Text);
    LineFramer& framer = Peer == 0 ? MasterReceiveBuffer : SlaveReceiveBuffers[Peer];
    std::string line;
    while (framer.TakeLine(line))
        RunCommandLine(line, Peer == 0 ? kFromMaster : Peer);
}

void SocketNetwork::WireSlave(int16_t Peer, bool Joined) {
    if (Peer < 1 || Peer > kSlaves) return;
    ContextScope scope(doors_.Context());
    wiredSlaves_[Peer] = Joined;
    SlaveReceiveBuffers[Peer].Clear();
    if (Joined) CueNewSlave(Peer);
}

void SocketNetwork::MasterLinked() {
    ContextScope scope(doors_.Context());
    MasterReceiveBuffer.Clear();
    join_ = Join::Cue;
    linkReceives_ = masterReceives_;
    masterLinked_ = true;
    // A link made again has its own time to be heard.
    heardAt_ = linkedAt_ = Platform::Clock::TickCount();
    if (SplitEngine* split = doors_.Split()) split->MasterLinkMade();
}

void SocketNetwork::MasterUnlinked() {
    ContextScope scope(doors_.Context());
    join_ = Join::None;
    masterLinked_ = false;
    if (SplitEngine* split = doors_.Split()) split->MasterLinkLost();
}

std::string SocketNetwork::MarkedNamings(const std::string& text) {
    // A master that marks its namings marks them all.
    if (text.find(" CUED\r") != std::string::npos || text.find(" ONAIR\r") != std::string::npos)
        return text;
    std::string marked;
    size_t from = 0;
    for (size_t end = text.find('\r'); end != std::string::npos;
         from = end + 1, end = text.find('\r', from)) {
        const std::string line = text.substr(from, end - from);
        // "AD_CUE day time" whole in this text: the older master's break.
        const size_t word = line.find_first_not_of('\n');
        int32_t day = 0;
        double time = 0;
        char rest = 0;
        const bool named = word != std::string::npos && line.compare(word, 7, "AD_CUE ") == 0 &&
                           std::sscanf(line.c_str() + word, "AD_CUE %d %lf %c", &day, &time,
                                       &rest) == 2;
        marked += line + (named ? " CUED\r" : "\r");
    }
    return marked + text.substr(from);
}

std::string SocketNetwork::JoinWordsForSlaves(std::string text) {
    // The master's break started before this machine joined: its slaves hear it late as well.
    if (const size_t play = text.find("\r\nAD_PLAY\r\n"); play != std::string::npos)
        text.insert(play + 9, " JOINED");
    return text;
}

SocketNetwork::Join SocketNetwork::Joining(const std::string& word) {
    // The join's "AD_PLAY" comes with its cue, sent together: a later one (the playout
    // system's, while the master's break runs) is no join's.
    const bool withCue = masterReceives_ == joinCueReceive_;
    // The join's cue comes first, as the link is made: a master that had nothing to say then
    // has no join.
    if (join_ == Join::Cue &&
        (masterReceives_ != linkReceives_ + 1 ||
         Platform::Clock::TickCount() - linkedAt_ > static_cast<uint32_t>(kJoinWordsMs)))
        join_ = Join::None;
    const Join stage = (join_ == Join::Cue && word == "AD_CUE")                ? Join::Cue
                       : (join_ == Join::Play && word == "AD_PLAY" && withCue) ? Join::Play
                                                                               : Join::None;
    join_ = stage == Join::Cue ? Join::Play : Join::None;
    if (stage == Join::Cue) joinCueReceive_ = masterReceives_;
    return stage;
}

void SocketNetwork::OnMasterData() {
    ContextScope scope(doors_.Context());
    NetSockets::ServeTurn({&sckMaster, MasterReceiveBuffer, masterTraceBudget_, this,
                           [this](const std::string& text) { Heard(0, text); },
                           [this] { return MasterConnected(); },
                           [this](const std::string& line) { RunCommandLine(line, kFromMaster); },
                           [this] { OnMasterData(); }});
}

void SocketNetwork::OnMasterClose() {
    if (closingMaster_) return;
    ContextScope scope(doors_.Context());
    MasterReceiveBuffer.Clear();
    MasterUnlinked();
    // Tried again after a pause, so a master that is down is not called in a loop.
    if (!VB::Trim(MainSettings::Settings().Network.MasterName).empty()) masterRetry_.start();
}

void SocketNetwork::OnMasterError(QAbstractSocket::SocketError error) {
    if (closingMaster_ || error == QAbstractSocket::RemoteHostClosedError) return;
    ContextScope scope(doors_.Context());
    const int32_t number = NetSockets::Number(error);
    const std::string description = sckMaster.errorString().toStdString();
    AbortMaster();
    MasterUnlinked();
    if (NetSockets::IsReachFailure(number)) {
        Trace("NETWORK:master " + description + ", trying again in " +
              std::to_string(masterRetry_.interval() / 1000) + " s");
        if (!VB::Trim(MainSettings::Settings().Network.MasterName).empty()) masterRetry_.start();
        return;
    }
    Platform::MsgBox("There was a problem connecting to the ZEL Master System.\nThe error was : " +
                         description + "\n",
                     Platform::vbInformation);
}

void SocketNetwork::OnSlaveRequest() {
    ContextScope scope(doors_.Context());
    const NetSockets::Door door{sckSlaves0_,
                                sckSlaves,
                                slaveTraceBudgets_,
                                listenerTraceBudget_,
                                Trace,
                                "NETWORK:slave ",
                                "NETWORK:all " + std::to_string(kSlaves) +
                                    " slave connections busy, "};
    NetSockets::AcceptPending(door, [this](int16_t free, QTcpSocket* socket) {
        SlaveReceiveBuffers[free].Clear();
        connect(socket, &QTcpSocket::readyRead, this, [this, free] { OnSlaveData(free); });
        connect(socket, &QTcpSocket::disconnected, this, [this, free] { CloseSlave(free); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, free](QAbstractSocket::SocketError error) { OnSlaveError(free, error); });
        CueNewSlave(free);
    });
}

void SocketNetwork::CueNewSlave(int16_t Peer) {
    // A slave that was away missed the cues sent meanwhile: it gets at once the break this
    // machine plays next, never one it has played; one that calls back as a break starts (its
    // master restarted, a link dropped) plays that break.
    SplitEngine* split = doors_.Split();
    if (!split) return;
    // Sent together: the slave takes an "AD_PLAY" with its cue as the join's.
    std::string words;
    for (const std::string& word : split->WordsForNewSlave(2.0 * kMasterRetryMs / 1000.0)) {
        Trace("MSGOUT:NewSlave:" + word);
        words += word + "\r\n";
    }
    if (words.empty()) return;
    if (wire_)
        wire_(Peer, words);
    else
        sendWinSockMessage(sckSlaves[Peer], words);
}

std::string SocketNetwork::OwnCue() {
    SplitEngine* split = doors_.Split();
    return split ? split->NextBreakCueWord() : std::string();
}

std::string SocketNetwork::SlaveName(int16_t Index) const {
    const QTcpSocket* socket = sckSlaves[Index];
    return "slave " + std::to_string(Index) +
           (socket ? " (" + NetSockets::RemoteAddress(socket) + ")" : std::string());
}

void SocketNetwork::OnSlaveData(int16_t Index) {
    QTcpSocket* socket = sckSlaves[Index];
    if (!socket) return;
    ContextScope scope(doors_.Context());
    NetSockets::ServeTurn({socket, SlaveReceiveBuffers[Index], slaveTraceBudgets_[Index], this,
                           [this, Index](const std::string& text) { Heard(Index, text); },
                           [this, Index, socket] {
                               return sckSlaves[Index] == socket && NetSockets::IsConnected(socket);
                           },
                           [this, Index](const std::string& line) { RunCommandLine(line, Index); },
                           [this, Index] { OnSlaveData(Index); }});
}

void SocketNetwork::CloseSlave(int16_t Index) {
    QTcpSocket* socket = sckSlaves[Index];
    if (!socket) return;
    sckSlaves[Index] = nullptr;
    SlaveReceiveBuffers[Index].Clear();
    NetSockets::Dispose(socket, this);
}

void SocketNetwork::OnSlaveError(int16_t Index, QAbstractSocket::SocketError error) {
    QTcpSocket* socket = sckSlaves[Index];
    if (!socket) return;
    GeneralFunctions::TraceBudget::Scope traced(slaveTraceBudgets_[Index]);
    const int32_t number = NetSockets::Number(error);
    if (!NetSockets::IsConnectionFailure(number))
        Platform::MsgBox("There was a problem with the Windows Sockets (Networking).\nThe error "
                         "was : " +
                             socket->errorString().toStdString() +
                             "\nAnd the Windows Socket Index Number was " + std::to_string(Index),
                         Platform::vbInformation);
    CloseSlave(Index);
}

void SocketNetwork::ProcessRecievedWinSockdata(std::string& Data) {
    LineFramer framer;
    framer.Append(Data);
    std::string line;
    while (framer.TakeLine(line))
        RunCommandLine(line);
    Data = framer.Pending();
}

void SocketNetwork::RunCommandLine(const std::string& line, int16_t From) {
    const std::string word = modCorvane::CommandWord(line);
    const std::string arguments = line.substr(word.size());
    const MainSettings::NetworkSettings& settings = MainSettings::Settings().Network;
    SplitEngine* split = doors_.Split();
    const bool breakWord = word.rfind("AD_", 0) == 0 || word == "KILL";
    if (breakWord && !split) {
        Trace("NETWORK:" + word + ":Ignored(no split)");
        return;
    }
    CartGroupButtons* groups = CartGroupButtonsIfLoaded();
    const Join join = From == kFromMaster ? Joining(word) : Join::None;
    if (word == "AD_PLAY") {
        // The master's play is of its own break.
        if (!SettingOn(settings.RespondPlayCommands) ||
            (From == kFromMaster
                 ? split->PlayFromMaster(join == Join::Play ? SplitEngine::Joined::Here
                                         : VB::Trim(arguments) == "JOINED"
                                             ? SplitEngine::Joined::Above
                                             : SplitEngine::Joined::No)
                 : split->KeepPlayWithKeptCue()))
            return;
        if (split->Break().AdvertCount < 1)
            doors_.Playout().SendMessageToVantor("AD_BREAK_COMPLETED");
        else
            split->PlayBreak(false);
    } else if (word == "AD_RECUE") {
        if (SettingOn(settings.RespondOtherCommands)) split->ReCueCurrentBreak(false);
    } else if (word == "AD_DUMP") {
        // The master's dump is of its own break: one dumped or played here already is not.
        if (SettingOn(settings.RespondOtherCommands) &&
            (From != kFromMaster || split->DumpFromMaster()) && split->DumpEnabled()) {
            split->LogDumpByNetwork();
            split->DumpBreak(false);
        }
    } else if (word == "AD_PREVIOUS") {
        if (SettingOn(settings.RespondOtherCommands) && split->PreviousEnabled())
            split->CuePreviousBreak(false);
    } else if (word == "AD_CUE") {
        RunAdCue(arguments, From, join == Join::Cue);
    } else if (word == "AD_OPENDAY") {
        split->OpenDay(WholeNumber(arguments));
    } else if (word == "CART") {
        Audio_Player_FN::PlayCart(WholeNumber(arguments), 0);
    } else if (word == "CART_CUE") {
        Audio_Player_FN::CueCart(WholeNumber(arguments), 0);
    } else if (word == "CART_GROUP" || word == "CART_GROUP_CUE" || word == "DISPLAY_GROUP_RANGE") {
        if (!groups) {
            Trace("NETWORK:" + word + ":Ignored(no cart groups)");
        } else if (word == "CART_GROUP") {
            groups->PlayCartGroup(WholeNumber(arguments), false);
        } else if (word == "CART_GROUP_CUE") {
            groups->CueCartGroup(WholeNumber(arguments), false);
        } else {
            groups->DisplayGroupRange(WholeNumber(arguments));
        }
    } else if (word == "KILL") {
        if (Breaks::State().BreakRunning) split->LogDumpByNetwork();
        split->KillAllOutput(false);
    } else if (word == "PLAY_PLAYER" || word == "PAUSE_PLAYER" || word == "CUE_PLAYER" ||
               word == "CLOSE_PLAYER") {
        RunPlayerWord(word, arguments);
    } else if (doors_.ZOZ().Client().Status() == nccHasControl) {
        Trace("OCPSEND:" + line);
        std::string text = line;
        doors_.ZOZ().Client().SendMessageToNetwork(text);
    }
}

void SocketNetwork::RunAdCue(const std::string& arguments, int16_t From, bool Joining) {
    SplitEngine& split = *doors_.Split();
    int32_t start = 1, end = 0;
    const std::string first =
        GeneralFunctions::GetNextToken(arguments, start, " ", end, true, true);
    std::string second, third;
    if (end > 0) {
        start = end + 1;
        second = GeneralFunctions::GetNextToken(arguments, start, " ", end, true, true);
    }
    // A master names its own break ("CUED"), or its break on air as a slave joins ("ONAIR").
    if (end > 0) {
        start = end + 1;
        third = GeneralFunctions::GetNextToken(arguments, start, " ", end, true, true);
    }
    // Without a day the cue names a time on the day of the log loaded as it is heard.
    const std::optional<int32_t> date =
        second.empty() ? std::nullopt : std::optional<int32_t>(WholeNumber(first));
    const float time = second.empty() ? static_cast<float>(WholeNumber(first))
                                      : static_cast<float>(VB::Val(second));
    // The running break is not disturbed: the cue is carried out when it ends.
    if (Breaks::State().BreakRunning) Trace("AD_CUE:Ignored(Break running)");
    if (From == kFromMaster)
        return split.CueFromMaster(date, time, Joining,
                                   third == "CUED"    ? SplitEngine::Naming::Named
                                   : third == "ONAIR" ? SplitEngine::Naming::OnAir
                                                      : SplitEngine::Naming::From);
    if (Breaks::State().BreakRunning)
        return split.HoldCueUntilBreakEnds(date, time, From > 0 ? SlaveName(From) : "");
    // A slave never has this machine play a done break again: the slaves, the refused cue
    // relayed to them already, are cued again on this machine's next break.
    if (From > 0 && split.RefuseSlavesCue(date, time, SlaveName(From))) {
        if (const std::string cue = OwnCue(); !cue.empty())
            SendMessageToNetwork(cue, false, true, 0, true);
        return;
    }
    split.CueFromNetwork(date, time);
}

void SocketNetwork::RunPlayerWord(const std::string& word, const std::string& arguments) {
    const int32_t number = WholeNumber(arguments);
    const int16_t players = doors_.Players().TotalNumberCartPlayers();
    if (number < 1 || number > players) {
        Trace("NETWORK:" + word + ":Ignored(player " + std::to_string(number) + " not 1 to " +
              std::to_string(players) + ")");
        return;
    }
    const auto p = static_cast<int16_t>(number);
    CartPlayers::CartPlayerRecord& player = CartPlayers::State().PlayerTable[p];
    int16_t volume = player.Volume;
    if (word == "PLAY_PLAYER")
        Audio_Player_FN::PlayPlayer(p, player.CartNumber, volume);
    else if (word == "PAUSE_PLAYER")
        Audio_Player_FN::PausePlayer(p, player.CartNumber, volume);
    else if (word == "CUE_PLAYER")
        Audio_Player_FN::CuePlayer(p, player.CartNumber, volume);
    else
        Audio_Player_FN::EjectPlayer(p);
}

std::vector<std::string> SocketNetwork::ConnectedSlaves() const {
    std::vector<std::string> slaves;
    for (int16_t i = 1; i <= kSlaves; ++i) {
        if (!NetSockets::IsConnected(sckSlaves[i])) continue;
        const std::string host = NetSockets::RemoteHostName(sckSlaves[i]);
        const std::string address = NetSockets::RemoteAddress(sckSlaves[i]);
        slaves.push_back(VB::Trim(host).empty() ? address : host + "," + address);
    }
    return slaves;
}

int16_t SocketNetwork::SlaveCount() const {
    int16_t count = 0;
    for (int16_t i = 1; i <= kSlaves; ++i)
        count += sckSlaves[i] ? 1 : 0;
    return count;
}

uint16_t SocketNetwork::ListeningPort() const {
    return sckSlaves0_.isListening() ? sckSlaves0_.serverPort() : 0;
}

std::string SocketNetwork::ListenError() const {
    return NetSockets::ListenError(sckSlaves0_);
}

bool SocketNetwork::MasterConnected() const {
    return NetSockets::IsConnected(&sckMaster);
}

} // namespace MainWindow
