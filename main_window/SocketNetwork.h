#pragma once
// The master/slave socket network: the slave listener with its 50 slots, the connection to the
// master, relaying between them and the command words every machine of a chain carries out.
#include "core/TraceBudget.h"
#include "network_control/LineFramer.h"

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace MainWindow {

class NetworkDoors;

class SocketNetwork : public QObject {
    Q_OBJECT
public:
    static constexpr int16_t kSlaves = 50;
    static constexpr int kMasterRetryMs = 5000;
    // The master is asked "STATUS?" on its playout-system port this often; one heard from
    // neither that nor its link for kNotHeardMs is lost, whatever the link's state.
    static constexpr int kAskMasterMs = 2000;
    static constexpr int kNotHeardMs = 10000;
    // The wire's peer for the master's playout-system port.
    static constexpr int16_t kMasterStatusPeer = -1;

    explicit SocketNetwork(NetworkDoors& doors);
    ~SocketNetwork() override;

    void InitialiseNetworkSockets();
    void SendMessageToNetwork(const std::string& Message, bool ToMaster, bool ToSlaves,
                              int16_t SlaveToIgnore, bool AddCrLf);
    // Sends received text on as it is, without tracing it again.
    void Relay(const std::string& text, bool ToMaster, bool ToSlaves, int16_t SlaveToIgnore);
    // Queues text for one peer; a peer whose queue is full is dropped.
    void sendWinSockMessage(QTcpSocket* Socket, const std::string& Message);
    // Takes the complete lines out of Data and carries them out; an incomplete rest stays.
    void ProcessRecievedWinSockdata(std::string& Data);
    void CloseSockets();
    // The master name changed: the master link is closed and opened to the new name.
    void ReconnectMaster();

    // Machines in one process without sockets (a simulated station): what this machine sends
    // goes to wire, to its master (Peer 0) or to slave element Peer, never to a socket; its
    // slaves are those joined with WireSlave. It drops its master's link with drop.
    using Wire = std::function<void(int16_t Peer, const std::string& Text)>;
    void UseWire(Wire wire, std::function<void()> drop) {
        wire_ = std::move(wire);
        dropWire_ = std::move(drop);
    }
    // Text from the master (Peer 0), slave element Peer, or the master's answer to "STATUS?"
    // (kMasterStatusPeer), as its socket hands it in.
    void Received(int16_t Peer, const std::string& Text);
    // Each second: the master is asked, and said not heard once it has not been.
    void WatchMaster();
    // Slave element Peer joins the wire (and is told what any new slave is) or leaves it.
    void WireSlave(int16_t Peer, bool Joined);
    // The link to the master is made (again): its first words are those of a joining slave.
    void MasterLinked();
    // The link to the master is lost: its words no longer come.
    void MasterUnlinked();

    // The status text's slave lines: host name and address, or the address.
    std::vector<std::string> ConnectedSlaves() const;
    int16_t SlaveCount() const;
    uint16_t ListeningPort() const;
    // Why the slave listener holds no port, empty while it listens.
    std::string ListenError() const;
    bool MasterConnected() const;
    bool MasterRetryPending() const { return masterRetry_.isActive(); }
    void SetMasterRetryInterval(int milliseconds) { masterRetry_.setInterval(milliseconds); }

private:
    void ConnectToMaster();
    // "STATUS?" to the master's playout-system port; its answer is the master heard.
    void AskMaster();
    void OnAskAnswered();
    // The master is heard: a word on its link, or the answer to "STATUS?" while it is made.
    void MasterHeard();
    // A master not heard: its link is dropped, whatever its state, and made again as it answers
    // (words it sent meanwhile are never taken late).
    void DropMasterLink();
    // Drops the master link without counting it as a loss.
    void AbortMaster();
    void OnSlaveRequest();
    // A slave that joins is told the break this machine plays next (Peer: its element).
    void CueNewSlave(int16_t Peer);
    void OnSlaveData(int16_t Index);
    void CloseSlave(int16_t Index);
    void OnSlaveError(int16_t Index, QAbstractSocket::SocketError error);
    void OnMasterData();
    void OnMasterClose();
    void OnMasterError(QAbstractSocket::SocketError error);
    // Frames received text, traced when the pending line goes over the cap.
    void Receive(LineFramer& buffer, const std::string& text, const std::string& from);
    // Text from the master (Peer 0) or slave element Peer: traced, relayed on, framed.
    void Heard(int16_t Peer, const std::string& text);
    // Where a line comes from: the playout system, the master, or a slave (FromSlave > 0).
    static constexpr int16_t kFromPlayout = 0, kFromMaster = -1;
    // A line of the playout system, the master or slave element From.
    void RunCommandLine(const std::string& line, int16_t From = kFromPlayout);
    void RunPlayerWord(const std::string& word, const std::string& arguments);
    void RunAdCue(const std::string& arguments, int16_t From, bool Joining);
    // The first words of a master's link made again: its cue of the break it plays now or next,
    // then "AD_PLAY" when that break is on air.
    enum class Join { None, Cue, Play };
    // Where the master's line with word stands in the words of joining; moves on.
    Join Joining(const std::string& word);
    // The join's words as this machine's slaves hear them: its "AD_PLAY" as "AD_PLAY JOINED".
    static std::string JoinWordsForSlaves(std::string text);
    // An older master's words as this machine's slaves hear them: each "AD_CUE day time" whole
    // in the text marked as its break ("CUED").
    static std::string MarkedNamings(const std::string& text);
    // "AD_CUE day time" of the break this machine plays next; empty when none.
    std::string OwnCue();
    // The slave of element Index as the error file names it.
    std::string SlaveName(int16_t Index) const;
    static bool NoNetwork();
    static void Trace(const std::string& text);

    NetworkDoors& doors_;
    QTcpServer sckSlaves0_;
    std::array<QTcpSocket*, kSlaves + 1> sckSlaves{};
    std::array<LineFramer, kSlaves + 1> SlaveReceiveBuffers{};
    QTcpSocket sckMaster;
    LineFramer MasterReceiveBuffer;
    // Each peer's trace lines, and those of accepting and refusing slaves.
    std::array<GeneralFunctions::TraceBudget, kSlaves + 1> slaveTraceBudgets_{};
    GeneralFunctions::TraceBudget masterTraceBudget_{"NETWORK:master"};
    GeneralFunctions::TraceBudget listenerTraceBudget_{
        "NETWORK:slave connections", GeneralFunctions::TraceBudget::kSharedLinesPerSecond};
    QTimer masterRetry_;
    QTimer watchMaster_;
    QTcpSocket sckAsk_;
    bool masterLinked_ = false;
    // The master answered "STATUS?" since it was named: it is judged by what is heard of it;
    // before, by its link alone (its port may be closed to this machine).
    bool masterAnswers_ = false;
    bool notHeard_ = false;
    uint32_t heardAt_ = 0, askedAt_ = 0, linkedAt_ = 0; // tick counts
    // A joining slave's first words come within this of its link.
    static constexpr int kJoinWordsMs = 2000;
    bool closingMaster_ = false;
    Join join_ = Join::None;
    // Each receive from the master counted; the one the join's cue came in.
    uint64_t masterReceives_ = 0, joinCueReceive_ = 0, linkReceives_ = 0;
    Wire wire_;
    std::function<void()> dropWire_;
    std::array<bool, kSlaves + 1> wiredSlaves_{};
};

} // namespace MainWindow
