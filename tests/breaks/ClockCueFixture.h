#pragma once
// A split started, and started again, as the program starts it, on a clock the test sets:
// its logs delivered, its scheduler ticking each second and its players moving on with it.
#include "BreaksFixture.h"

#include "breaks/frmSplit.h"
#include "platform/Clock.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace BreaksTest {

class ClockCue : public SplitTest {
protected:
    void SetUp() override {
        SplitTest::SetUp();
        for (int cart = 1; cart <= 9; ++cart)
            AddCart(cart, 30.0f, 28.0f);
        General().AutoPlayAdBreaks = 1;
        General().DropLateAdBreaks = 5;
        General().LogWarningDays = std::string(168, '0');
    }
    void TearDown() override {
        window.reset();
        SplitTest::TearDown();
    }
    static MainSettings::GeneralSettings& General() { return MainSettings::Settings().General; }
    // A break of one advert; its reference, unless given, its time and cart.
    struct Entry {
        Entry(std::string at, int number, std::string ref = "")
            : time(std::move(at)), cart(number), reference(std::move(ref)) {}
        std::string time;
        int cart = 0;
        std::string reference;
    };
    static std::string Log(const std::vector<Entry>& breaks) {
        std::vector<Spots> spots;
        for (const Entry& e : breaks)
            spots.push_back({e.time,
                             {{e.cart, e.reference.empty() ? e.time + "-" + std::to_string(e.cart)
                                                           : e.reference}}});
        return LogOf(spots);
    }
    // A break of several adverts: each its cart and its reference ("" for none).
    struct Spots {
        std::string time;
        std::vector<std::pair<int, std::string>> adverts;
    };
    static std::string LogOf(const std::vector<Spots>& breaks) {
        std::vector<std::string> lines;
        for (const Spots& b : breaks) {
            for (const auto& [cart, reference] : b.adverts)
                lines.push_back(Full(b.time, "NE", cart, "Cart", 30, reference));
            lines.push_back("");
        }
        return Join(lines, "\r\n");
    }
    // A new copy of the day's log, taken at the clock's moment after a check interval.
    void TakeRedelivery(int32_t day, const std::string& text) {
        Redeliver(day, text);
        engine->tmrLogUpdateInterval_Timer();
        LetSourcesSettle();
        engine->tmrLogUpdateInterval_Timer();
    }
    // The program starts (again) at the moment: the split's records as a new process has them,
    // the same folders and files, then the split window's start-up. Its logs were delivered a
    // while before, unless not settled: it has seen them settle.
    void StartAt(int32_t day, double seconds, bool settled = true) {
        window.reset();
        engine.reset();
        Platform::FileNumbers::CloseAll();
        const BreakCarts::CartReader reader = Breaks::State().cartReader;
        Breaks::State() = Breaks::BreaksState{};
        Breaks::State().cartReader = reader;
        TestSupport::UseTestSplit(Split(), SourceDir(), DestDir());
        Split().DateFormat = dateFormat;
        // What played stops with the program, unreconciled.
        const auto listener = std::exchange(players.listener, nullptr);
        for (int16_t p = 1; p <= players.count; ++p)
            players.EjectPlayer(p);
        players.listener = listener;
        engine = std::make_unique<SplitEngine>(&sender, &players);
        Platform::Clock::SetNow(day, seconds);
        for (int look = 0; look < 2 && settled; ++look) {
            if (look > 0) LetSourcesSettle();
            for (const auto& entry : std::filesystem::directory_iterator(SourceDir()))
                engine->SourceSettled(entry.path().string());
        }
        LetSourcesSettle();
        SplitWindowDoors doors;
        doors.LogReloadTick = [this] { engine->tmrLogReload_Timer(); };
        doors.ResetLogReloadTimes = [this] { engine->ResetLogReloadTimes(); };
        window = std::make_unique<frmSplit>(*engine, doors);
        window->Form_Load();
    }
    // Scheduler ticks each second, just after it, from..to (seconds of day), the players moving
    // on with the clock.
    void TicksFrom(int32_t day, double from, double to) {
        for (double t = from; t <= to; t += 1.0) {
            Platform::Clock::SetNow(day, t + 0.002);
            engine->tmrLogReload_Timer();
            players.Run(1.0f, 0.25f);
        }
    }
    std::pair<int32_t, float> Cued() const {
        return {Split().CuedBreakDate, Split().CuedBreakTime};
    }
    std::vector<int32_t> Played() const {
        std::vector<int32_t> carts;
        for (const auto& play : players.plays)
            carts.push_back(play.second);
        return carts;
    }
    size_t Sent(const std::string& word) const {
        return static_cast<size_t>(std::count(sender.sent.begin(), sender.sent.end(), word));
    }
    std::unique_ptr<frmSplit> window;
    std::string dateFormat = "YYMMDD"; // of the station's log names
};

using Cue = std::pair<int32_t, float>;

} // namespace BreaksTest
