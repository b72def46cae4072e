// One running copy per name: names as long as a socket's name takes, and longer, each held apart;
// a helper killed alone heard at once, and shown in the process list as its own; a copy that has
// ended its run holding a name no longer, while its helper still answers.
#include "support/TestSupport.h"

#include "platform/RunOnce.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace Platform::RunOnce;

// A name of this test process, length characters long, ending in last.
std::string Named(size_t length, char last) {
    const std::string stem = "test " + std::to_string(::getpid()) + " ";
    return stem + std::string(length - stem.size() - 1, 'x') + last;
}

// A helper's word, answered on name by a fake helper of a copy for a while.
class FakeHelper {
public:
    FakeHelper(const std::string& name, const std::string& word, std::chrono::milliseconds lasts) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const std::string text = "VNTZEL " + name;
        std::memcpy(at.sun_path + 1, text.data(), text.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
        bound_ =
            ::bind(fd_, reinterpret_cast<sockaddr*>(&at), length) == 0 && ::listen(fd_, 8) == 0;
        serving_ = std::thread([this, word, lasts] {
            const auto until = std::chrono::steady_clock::now() + lasts;
            while (std::chrono::steady_clock::now() < until) {
                pollfd wait{fd_, POLLIN, 0};
                if (::poll(&wait, 1, 10) <= 0) continue;
                const int caller = ::accept(fd_, nullptr, nullptr);
                if (caller < 0) continue;
                [[maybe_unused]] const ssize_t n =
                    ::send(caller, word.data(), word.size(), MSG_NOSIGNAL);
                ::close(caller);
            }
            ::close(fd_);
        });
    }
    ~FakeHelper() { serving_.join(); }
    bool Bound() const { return bound_; }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::thread serving_;
};

std::string ReadProc(long pid, const char* what) {
    return TestSupport::ReadBytes("/proc/" + std::to_string(pid) + "/" + what);
}

} // namespace

// "VNTZEL " and the name fill a socket's name at 100 characters: such names, one character apart,
// are two; longer ones (digested) one character apart are two too. Each is refused to a second
// hold, with what its holder says and the name.
TEST(RunOnce, NamesAtTheSocketNamesLengthAndPastItAreEachHeldApart) {
    const std::vector<std::string> names{Named(100, 'a'), Named(100, 'b'), Named(101, 'a'),
                                         Named(101, 'b')};
    for (const std::string& name : names)
        EXPECT_TRUE(HoldNames({name}, "the first copy").held) << name.size();
    for (const std::string& name : names) {
        const Hold again = HoldNames({name}, "the second copy");
        EXPECT_FALSE(again.held) << name.size();
        EXPECT_EQ(again.holder, "the first copy");
        EXPECT_EQ(again.name, name);
    }
    LetGo();
    EXPECT_TRUE(HoldNames(names, "the second copy").held);
    LetGo();
}

// A helper killed alone is heard on the event loop at once, with its names, which are free; in
// the process list it is "vntzel-hold", not a second copy of the program.
TEST(RunOnce, AHelperKilledAloneIsHeardAtOnceAndShowsAsItsOwn) {
    std::vector<std::string> heard;
    WatchHelpers([&heard](const std::vector<std::string>& names) { heard = names; });
    const std::string name = Named(40, 'k');
    ASSERT_TRUE(HoldNames({name}, "this copy").held);
    const std::vector<long> helpers = Helpers();
    ASSERT_EQ(helpers.size(), 1u);
    EXPECT_EQ(ReadProc(helpers[0], "comm"), "vntzel-hold\n");
    const std::string command = ReadProc(helpers[0], "cmdline");
    EXPECT_EQ(command.rfind("vntzel-hold", 0), 0u) << command;
    EXPECT_EQ(command.find("test_platform"), std::string::npos) << command;
    ::kill(static_cast<pid_t>(helpers[0]), SIGKILL);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (heard.empty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(heard, std::vector<std::string>{name});
    EXPECT_TRUE(Helpers().empty());
    EXPECT_TRUE(HoldNames({name}, "this copy").held) << "the name is free";
    WatchHelpers({});
    LetGo();
}

// A name whose helper still answers for a copy that has ended its run is taken as soon as that
// helper ends; one answered for a copy that runs is refused at once.
TEST(RunOnce, AHelperOfACopyThatEndedHoldsItsNameNoLonger) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string name = Named(40, 'e');
    {
        FakeHelper helper(name, std::to_string(ended) + "\nthe ended copy",
                          std::chrono::milliseconds(800));
        ASSERT_TRUE(helper.Bound());
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(HoldNames({name}, "this copy").held);
        EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500))
            << "taken while its helper was still there";
    }
    LetGo();
    const std::string other = Named(40, 'r');
    FakeHelper running(other, std::to_string(::getppid()) + "\nthe running copy",
                       std::chrono::milliseconds(300));
    ASSERT_TRUE(running.Bound());
    const Hold refused = HoldNames({other}, "this copy");
    EXPECT_FALSE(refused.held);
    EXPECT_EQ(refused.holder, "the running copy");
}
