// The record of breaks done as the program, a process on a clock of its own, lives it: its power
// cut in a break and started minutes later it says once what it lost and plays nothing twice; a
// year on, log names without a year hold last year's record and the day's breaks still play; a
// playout system's cue outlives a re-sent log, and opening the day plays no done break again.
#include "main_window/ProgramProcessRecordFixture.h"

using namespace ProcessTests;

namespace {

namespace fs = std::filesystem;

// The day's log of the demo maker kept to the run of breaks from the start on.
std::vector<LogBreak> KeepRun(const std::string& path, int start, int seconds) {
    const std::string text = KeptBreaks(TestSupport::ReadBytes(path), start, start + seconds);
    TestSupport::WriteBytes(path, text);
    return SplitBreaks(text);
}

} // namespace

TEST_F(RecordProcess, PowerCutInABreakAndStartedMinutesLaterItSaysOnceWhatItLostAndPlaysNoneTwice) {
    // Breaks of three-second adverts a minute apart from 30 s on; a break is dumped a minute
    // late.
    const QDate day = kTestDay;
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "60"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "30"},
                                 {"VNTZEL_DEMO_BREAKS", "10"},
                                 {"VNTZEL_DEMO_CART_SECONDS", "3"}}));
    Platform::WritePrivateProfileString("General", "DropLateAdBreaks", "1",
                                        station + "/windows/VNTZEL.INI");
    const std::vector<LogBreak> log =
        KeepRun(LogOf(day), from.time().msecsSinceStartOfDay() / 1000, 600);
    ASSERT_EQ(log.size(), 10u);
    LogsTakenEarlier(first);

    // Its power cut as the first break's first advert ends, the second on air: right after
    // the record notes that the first advert played, whose reconciliation line is in its file
    // or kept on this machine's disk before.
    StartAt(from, "\tadvert played\t");
    ASSERT_NE(Ready(first), 0) << first.errors;
    const LogBreak& cut = log[0];
    ASSERT_TRUE(
        WaitUntil([&] { return program.state() == QProcess::NotRunning; }, cut.times.front() + 30))
        << Trace();
    ASSERT_EQ(program.exitStatus(), QProcess::CrashExit);
    ASSERT_NE(DoneText().find("\tadvert played\t"), std::string::npos) << DoneText();
    const size_t played = 1;
    const std::string rec = station + "/app/dest/" + day.toString("yyMMdd").toStdString() + ".REC";
    // In its file, kept, or both when the cut came before the kept line was marked written:
    // the start then finds it in its place and writes it no more.
    EXPECT_EQ(std::max(Reconciled(cut), KeptLinesFor(KeptFileIn(station + "/windows"), rec)),
              played)
        << Reconciliation();

    // Started again five and a half minutes on: a minute before then is half-way between the
    // fifth break and the sixth, so breaks 2 to 5 passed while it was stopped and the sixth is
    // late but within the limit.
    StartAt(QDateTime(day, QTime(0, 0)).addSecs(cut.times.front() + 330));
    const uint16_t port = Ready(first);
    ASSERT_NE(port, 0) << first.errors;
    LoopbackPeer slave;
    ASSERT_TRUE(slave.Connect(port));
    const LogBreak &late = log[5], &next = log[6];
    ASSERT_TRUE(WaitUntil([&] { return Whole(late) && Whole(next); }, next.times.front() + 30))
        << Reconciliation() << Trace();

    // Each advert of the cut break that did not play whole has its line: the one on air when
    // the power went that it was cut short, the others that they did not play. Each break
    // passed has its own, and the late one that it plays late.
    const std::string errors = ErrorText();
    const std::string date = DayText(day);
    for (size_t i = played; i < cut.carts.size(); ++i) {
        const std::string lost = "[Code:ADC2] " + cut.Named(i) + " of the " +
                                 ClockText(cut.times.front()) + " advert break of " + date;
        EXPECT_EQ(TestSupport::Occurrences(
                      errors, lost + (i == played ? " was cut short because the program stopped "
                                                    "during the break: it went on air at "
                                                  : " did not play because the program stopped "
                                                    "during the break\r\n")),
                  1u)
            << errors;
    }
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADC2]"), cut.carts.size() - played) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT4] Playing " +
                                                   ClockText(late.times.front()) +
                                                   " advert break of " + date +
                                                   " late because its time passed while the "
                                                   "program was stopped\r\n"),
              1u)
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT4]"), 1u) << errors;
    EXPECT_NE(first.errors.find("1 advert breaks whose time passed while the program was stopped "
                                "are played late"),
              std::string::npos)
        << first.errors;
    for (size_t b = 1; b <= 4; ++b)
        EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT3] Passed over " +
                                                       ClockText(log[b].times.front()) +
                                                       " advert break of " + date +
                                                       " because its time passed while the "
                                                       "program was stopped\r\n"),
                  1u)
            << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT3]"), 4u) << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT1]"), 0u) << errors;
    // No word of them on the network; the late break and the next played, each once.
    EXPECT_EQ(CountLines(slave, "AD_DUMP"), 0u) << slave.Raw();
    EXPECT_EQ(TestSupport::Occurrences(Trace(), "AD_DUMP"), 0u);
    EXPECT_EQ(CountLines(slave, "AD_PLAY"), 2u) << slave.Raw();
    EXPECT_EQ(Reconciled(cut), played) << Reconciliation();
    for (size_t b = 1; b <= 4; ++b)
        EXPECT_EQ(Reconciled(log[b]), 0u) << log[b].reference << "\n" << Reconciliation();
    EXPECT_GE(LinesOf(Reconciliation(), next.reference).times.front(), next.times.front());

    // Killed once the record has every advert of the next break, and started again at once:
    // nothing more is said, nothing played again.
    const std::string noted = date + " " + ClockText(next.times.front()) + "\tadvert played\t";
    ASSERT_TRUE(PumpUntil(
        [&] { return TestSupport::Occurrences(DoneText(), noted) == next.carts.size(); }, kStartMs))
        << DoneText();
    KillHard();
    StartAgain();
    ASSERT_NE(Ready(first), 0) << first.errors;
    EXPECT_EQ(ErrorText(), errors);
    EXPECT_EQ(Reconciled(cut), played);
    EXPECT_TRUE(Whole(late) && Whole(next)) << Reconciliation();
    ShutDown();
}

TEST_F(RecordProcess, AYearOnTheDaysBreaksPlayThoughLastYearsRecordHasTheSameName) {
    // Log names without a year; three breaks of one-second adverts 20 s apart from 25 s on.
    const QDate day = kTestDay, yearBefore = day.addYears(-1);
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "20"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "25"},
                                 {"VNTZEL_DEMO_BREAKS", "3"}}));
    Platform::WritePrivateProfileString("LogFileName", "DateFormat1", "MMDD",
                                        station + "/windows/VNTZEL.INI");
    const std::vector<LogBreak> log =
        KeepRun(LogOf(day), from.time().msecsSinceStartOfDay() / 1000, 300);
    ASSERT_EQ(log.size(), 3u);
    const std::string text = TestSupport::ReadBytes(LogOf(day));
    for (const auto& entry : fs::directory_iterator(station + "/app/source"))
        fs::remove(entry.path());
    TestSupport::WriteBytes(station + "/app/source/" + day.toString("MMdd").toStdString() + ".LOG",
                            text);
    LogsTakenEarlier(first);

    // Last year's program played the same breaks on the same date, and its last line was cut.
    std::string record;
    const std::string then = DayText(yearBefore);
    for (const LogBreak& b : log) {
        const std::string at = then + " " + ClockText(b.times.front()), when = at;
        std::string adverts;
        for (int32_t cart : b.carts)
            adverts += "\t" + std::to_string(cart) + "\t" + b.reference;
        record += at + "\tplayed\t" + when + adverts + "\t.\r\n";
        for (int32_t cart : b.carts)
            record += at + "\tadvert played\t" + when + "\t" + std::to_string(cart) + "\t" +
                      b.reference + "\t.\r\n";
    }
    const std::string cutLine = then + " " + ClockText(log.back().times.front()) + "\tadv";
    record += cutLine;
    const std::string done = station + "/app/dest/" + day.toString("MMdd").toStdString() + ".DONE";
    TestSupport::WriteBytes(done, record);

    StartAt(from);
    ASSERT_NE(Ready(first), 0) << first.errors;
    ASSERT_TRUE(WaitUntil([&] { return Whole(log.back()); }, log.back().times.front() + 30))
        << Reconciliation() << TestSupport::ReadBytes(done) << Trace();
    for (const LogBreak& b : log) {
        EXPECT_TRUE(Whole(b)) << b.reference << "\n" << Reconciliation();
        EXPECT_GE(LinesOf(Reconciliation(), b.reference).times.front(), b.times.front());
    }
    // Nothing of last year's is told as lost; its cut line stays, and this year's lines follow
    // on lines of their own.
    EXPECT_EQ(ErrorText().find("[Code:AD"), std::string::npos) << ErrorText();
    const std::string now = TestSupport::ReadBytes(done);
    EXPECT_EQ(now.rfind(record, 0), 0u);
    EXPECT_EQ(now.find(cutLine + "\r\n" + DayText(day) + " "), record.size() - cutLine.size())
        << now;
    EXPECT_NE(now.find("\n" + DayText(day) + " " + ClockText(log[0].times.front()) + "\tplayed\t",
                       record.size()),
              std::string::npos)
        << now;
    ShutDown();
}

TEST_F(RecordProcess, APlayoutSystemsCueOutlivesAReSentLogAndOpeningTheDayPlaysNoDoneBreak) {
    // Breaks of one-second adverts 40 s apart from 40 s on; a look at the delivery every 2 s; a
    // break is dumped a minute late; no daily reload.
    const QDate day = kTestDay;
    const QDateTime from(day, kMorning);
    clock.Set(from);
    ASSERT_TRUE(MakeDemoStation({{"VNTZEL_DEMO_BREAK_SECONDS", "40"},
                                 {"VNTZEL_DEMO_FIRST_BREAK_SECONDS", "40"},
                                 {"VNTZEL_DEMO_BREAKS", "5"}}));
    const std::string ini = station + "/windows/VNTZEL.INI";
    Platform::WritePrivateProfileString("General", "LogUpdateInterval1", "2", ini);
    Platform::WritePrivateProfileString("General", "DropLateAdBreaks", "1", ini);
    Platform::WritePrivateProfileString("General", "LogLoadingMode", "0", ini);
    const std::string source = LogOf(day);
    const std::vector<LogBreak> log =
        KeepRun(source, from.time().msecsSinceStartOfDay() / 1000, 300);
    ASSERT_EQ(log.size(), 5u);
    LogsTakenEarlier(first);
    const LogBreak &dropped = log[0], &named = log[1], &after = log[2];
    const std::string namedCue = "AD_CUE " + std::to_string(named.times.front());
    // As the master tells its slaves: with its day, named as cued.
    const std::string toldCue = "AD_CUE " + std::to_string(Serial(day)) + " " +
                                std::to_string(named.times.front()) + " CUED";

    StartAt(from);
    const uint16_t port = Ready(first);
    ASSERT_NE(port, 0) << first.errors;
    LoopbackPeer slave, vantor;
    ASSERT_TRUE(slave.Connect(port));
    ASSERT_TRUE(LogOnAsPlayoutSystem(vantor));
    // The playout system cues the second break, dropping the first.
    vantor.SendLine(namedCue);
    ASSERT_TRUE(slave.WaitFor(namedCue)) << slave.Raw();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return TraceHas("SetCurrentAdBreakTime:" + DayText(day) + " " +
                            ClockText(named.times.front()));
        },
        kStartMs));

    // The log comes again, stamped an hour back, the last break one advert short: the named
    // cue stands, and the network hears it again.
    const size_t heard = slave.Lines().size();
    std::string resent = TestSupport::ReadBytes(source);
    const std::string lastLine = LinesOf(resent, log.back().reference).lines.back();
    resent.erase(resent.rfind(lastLine) - 9, 9 + lastLine.size() + 2); // time, line, CR LF
    ASSERT_EQ(SplitBreaks(resent).back().carts.size() + 1, log.back().carts.size());
    TestSupport::WriteBytes(source, resent);
    fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(1));
    ASSERT_TRUE(PumpUntil([&] { return TestSupport::ReadBytes(LogOf(day, "/app/dest")) == resent; },
                          kStartMs));
    ASSERT_TRUE(PumpUntil([&] { return slave.Lines().size() > heard; }, kStartMs)) << Trace();
    EXPECT_EQ(slave.Lines()[heard], toldCue) << slave.Raw();

    // The dropped break does not play at its time; the named one plays at its own.
    ASSERT_TRUE(WaitUntil([&] { return Whole(named); }, named.times.front() + 30))
        << Reconciliation() << Trace();
    EXPECT_EQ(Reconciled(dropped), 0u) << Reconciliation();
    const int started = LinesOf(Reconciliation(), named.reference).times.front();
    EXPECT_GE(started, named.times.front());
    EXPECT_LE(started, named.times.front() + 2);

    // Once the dropped break is over the limit, the playout system opens the day: the dropped
    // break, its first not done, is cued and dumped as too late; the break after the named one
    // plays at its time, and no done break plays again.
    WaitFor(dropped.times.front() + 62);
    ASSERT_LT(Seconds(), after.times.front() - 5) << "too late to open the day";
    vantor.SendLine("AD_OPENDAY " + std::to_string(Serial(day)));
    ASSERT_TRUE(WaitUntil([&] { return Whole(after); }, after.times.front() + 30))
        << Reconciliation() << Trace();
    const std::string errors = ErrorText();
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:ADT1] Automatically dumped " +
                                                   ClockText(dropped.times.front()) +
                                                   " advert break"),
              1u)
        << errors;
    EXPECT_EQ(TestSupport::Occurrences(errors, "[Code:AD"), 1u) << errors;
    EXPECT_EQ(CountLines(slave, "AD_DUMP"), 1u) << slave.Raw();
    EXPECT_EQ(Reconciled(dropped), 0u) << Reconciliation();
    EXPECT_EQ(Reconciled(named), named.carts.size()) << Reconciliation();
    const int afterStarted = LinesOf(Reconciliation(), after.reference).times.front();
    EXPECT_GE(afterStarted, after.times.front());
    EXPECT_LE(afterStarted, after.times.front() + 2);
    ShutDown();
}
