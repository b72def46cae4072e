#pragma once
// The split window's logic without its display: the cued break of the split's advert log,
// finding breaks by time and file position, loading a break's adverts, cueing the next,
// previous or same break, and fetching the day's log. The window shows what it keeps here.
#include "breaks/BreakRecord.h"
#include "breaks/BreaksDone.h"
#include "breaks/BreaksState.h"
#include "breaks/LogFetcher.h"
#include "breaks/SplitLinks.h"
#include "core/FailureEpisode.h"
#include "platform/Clock.h"
#include "platform/Files.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class SplitEngine : public QObject {
    Q_OBJECT
public:
    explicit SplitEngine(SplitSender* sender = nullptr, SplitPlayers* players = nullptr,
                         QObject* parent = nullptr);
    ~SplitEngine() override;

    void SetSender(SplitSender* sender) { sender_ = sender; }
    void SetPlayers(SplitPlayers* players) { players_ = players; }
    void SetCartQueue(SplitCartQueue* queue) { cartQueue_ = queue; }

    // "hh:mm:ss advert break of dd/mm/yyyy": how every line names a break.
    static std::string BreakName(int32_t day, float time);

    AdBreak& Break() { return Breaks::State().AdBreak; }
    const AdBreak& Break() const { return Breaks::State().AdBreak; }
    ZEL_Common::SplitRecord& Split() { return *Breaks::Split(1); }

    // Finding breaks in the open log.
    float GetAdBreakTime(int32_t FilePos);
    int32_t GetNextAdBreakFilePos(float Time);
    int32_t GetNextAdBreakFilePosFNo(int16_t FileNumber, float Time);
    int32_t GetPreviousAdBreakFilePos(float Time);
    float GetFileBreakLength(int32_t LogDate, float BreakTime);

    // Cueing.
    void SetCurrentBreakPos(int32_t FilePos, bool NotifyNetwork, bool UpdateDisplay,
                            bool ForceCueAudio);
    void SetCurrentAdBreakTime(int32_t LogDate, float Time, bool NotifyNetwork, bool ForceCueAudio);
    void ReCueCurrentBreak(bool NotifyNetwork);
    void LoadCurrentBreak(bool UpdateLogDisplay, bool CueAudio);
    // After an edit of the working log: the cued break is found again by its time and
    // reloaded, advert 1 cued again (on one player) when it was cued.
    void ReloadEditedBreak();
    void CueNextBreak(bool NotifyNetwork, bool ForceCueAudio);
    // Start-up, the scheduled reload and a new delivery cue by the clock, telling the network:
    // the first break of the clock's day (never an earlier day's) that the clock may cue and
    // whose time has not passed by more than the late-dump limit (with no limit, whose time
    // has not come); when the day has none left, the next day's first.
    void CueFirstBreakToPlay(bool UpdateDisplay);
    // At start-up, for the clock's day, the day before and the day after: each advert of a break
    // the record shows started but cut short (a crash, a kill, a power cut) that did not play
    // whole, and each break not done whose time passed while the program was stopped (since it last
    // recorded a break, on either day) beyond the late-dump limit, gets its line in the error
    // file and is recorded, so a later start says it no more; no network word. A first start
    // (nothing recorded on either day) says so each break due in the late-dump limit before
    // the limit's. Each break of the clock's day it plays late, within the limit, gets its line
    // too. Without the day's log at hand the breaks are told as the clock first cues it.
    void TellWhatWasLostWhileDown();
    // The rule every path of the clock asks: the break at FilePos of the day's log open under
    // FileNumber may be cued by the clock, as it is not done (none of its adverts started and
    // it was not dumped). Only a cue that names a done break plays it again.
    bool ClockMayCue(int16_t FileNumber, int32_t LogDate, int32_t FilePos);
    void CuePreviousBreak(bool NotifyNetwork);
    // The playout system opens a day's log: its first break not done that is not before the
    // program started (the start's own first cue) is cued. Heard while a break runs, it waits
    // for that break to end. A day whose log cannot be opened changes nothing.
    void OpenDay(int32_t LogDate);
    void ClearAdvertBreak(bool StopAudio, bool UpdateLogDisplay);
    // A cue that came while a break runs is kept, the latest only. When that break ends, after
    // the split has cued its own next break, it is carried out only if it names a break after
    // the one that ended; else it is dropped. A cue without a day names a time on the day of
    // the log loaded when it is heard, and keeps that day while it is held.
    // A slave's cue (from names it) is refused then if it names a done break.
    void HoldCueUntilBreakEnds(std::optional<int32_t> LogDate, float Time,
                               const std::string& from = {});
    // "AD_CUE" from the playout system or a slave, no break running: the break it names is
    // cued. Heard before that day's log is in, the cue is kept (the latest only) and taken as
    // the log goes in.
    void CueFromNetwork(std::optional<int32_t> LogDate, float Time);
    // "AD_PLAY" while a cue is kept: kept with it, the break played as it is taken (when not past
    // the late-dump limit by then). False when no cue is kept.
    bool KeepPlayWithKeptCue();
    // A slave's "AD_CUE" that names a break the record holds as done is refused: said once for
    // that break (from: which slave), traced each time. True when refused.
    bool RefuseSlavesCue(std::optional<int32_t> LogDate, float Time, const std::string& from);
    // The break this split plays next (day, time): the cued one, or while a break runs the held
    // cue's when it names a later break, else the one after the running one, in the next day's
    // log after the day's last; time -1 when there is none.
    std::pair<int32_t, float> NextBreakToPlay();
    // "AD_CUE day time" of the break this machine's slaves follow: its master's named break
    // while it follows one (whether or not its own log has it), else NextBreakToPlay; empty
    // when there is none.
    std::string NextBreakCueWord();
    // What a slave that joins now is told: that break's cue, with "AD_PLAY" when it started
    // (here, or at the master followed) at most withinSeconds ago (the time a slave takes to
    // call back); "AD_CUE day time ONAIR" when it started before. Empty when nothing is cued.
    std::vector<std::string> WordsForNewSlave(double withinSeconds);

    // The master marks the breaks it names: an older one does not, and this machine's slaves
    // hear its namings marked as they are relayed.
    bool MasterMarks() const { return masterMarks_; }
    // The words of this machine's master. A slave plays its master's break: the master names
    // each break it cues with its day ("AD_CUE day time CUED"), and the slave's break of it is
    // the break of its own log on that day within kSameBreakSeconds of that time, or none.
    // Another cue is a time to cue from (the playout system's, relayed; an older master's,
    // whose break is followed by guessing its end from the length of this machine's copy).
    // "AD_CUE" from the master: its break, cued (held while a break runs); a time without a
    // day is on the master's day (the day of the break it last named; until it named one, the
    // loaded log's). Heard before that day's log is in, the cue is kept until it is, with the
    // master's later words. A break played, dumped or passed over here is not cued. Without a
    // break of the master's, this machine's own next break stays cued. The breaks of this
    // machine's log the cue moves it past unplayed are said (ADN2), each once, with why: the
    // master passed, dumped or played it (while a break or a cart group held this machine),
    // cued none at its time, or (Joining, the first word of a link made again) it was due
    // before this machine joined.
    // How the master's "AD_CUE" names a time: a time to cue from (the playout system's, an
    // older master's); its break ("AD_CUE day time CUED"); its break on its air as this machine
    // joins ("... ONAIR"), too late to join: this machine's break of it is passed too, and
    // "AD_PLAY" heard while it is on air is not taken.
    enum class Naming { From, Named, OnAir };
    void CueFromMaster(std::optional<int32_t> LogDate, float Time, bool Joining,
                       Naming naming = Naming::Named);
    // The day a cue without a day names: the loaded log's, unless that day has ended (then
    // the clock's).
    static int32_t DaylessDay();
    // The day a word of the master names: LogDate, else the master's day.
    int32_t MastersDay(std::optional<int32_t> LogDate) const;
    // "AD_PLAY" from the master: true when the word is dealt with here (kept with a kept cue;
    // heard again during the master's break, which the master does not take; the master's break
    // not in this log (said once, ADN4), or played, dumped or passed over here: never played
    // again; another break on air here: followed as it ends); false when the cued break, the
    // master's once cued, is to be played. Joined: the master's break was on air as this
    // machine (or its master, Above) joined: played late, said (ADN3).
    enum class Joined { No, Here, Above };
    bool PlayFromMaster(Joined joined);
    // Why the master's break plays late here: joined, or otherwise.
    static std::string JoinedWhy(Joined joined, const std::string& otherwise);
    // A play (the playout system's word, or the clock's) while a cart group holds the break: its
    // slaves hear it as the break starts (true), not now.
    bool HoldPlayForSlaves();
    // "AD_DUMP" from the master: false when its break is not in this log, was played, dumped
    // or passed over here, or another break is on air here: not taken. Else the master's break
    // is cued, to be dumped.
    bool DumpFromMaster();
    // The link to the master is lost: its words no longer come, and this machine's slaves
    // follow its own cue until the master is heard again.
    void MasterLinkLost();
    // The link to the master is made (again): its first words are those of joining.
    void MasterLinkMade();
    // The master is heard: a word of it, or its answer to this machine's question. After it was
    // said not heard, its return is said (ADN6).
    void MasterHeard();
    // The master has not been heard for Seconds, whatever its link says: this machine plays its
    // breaks by its own clock until it is heard again (its slaves hear its own cue); said once
    // (ADN5).
    void MasterNotHeard(int Seconds);

    // Playout.
    void PlayBreak(bool NotifyNetwork);
    // The program closes: the break tick stops, so players stopped on the way down start or
    // pass over no advert; an advert they stop short of its segue point gets no reconciliation
    // line but an error line saying how much of it aired, as after a kill.
    void StopPlayout();
    void DumpBreak(bool NotifyNetwork);
    void KillAllOutput(bool NotifyNetwork);
    // The cued or running break is dropped on another machine's word: the error file says so.
    void LogDumpByNetwork();
    // Called by the cart players for every notice, synchronously.
    void PlayerStatusNotice(int32_t NoticeCode, int16_t PlayerNumber, int32_t Data);
    void UpdateBreakTimeInformation();
    void DisplayBreakTimeInformation();
    void UpdateBreakListing(int16_t FromAdvert);
    // The break tick's timer is on (and not held by a running tick or notice).
    bool BreakTickEnabled() const { return tickWanted_ && tickHeld_ == 0; }
    bool EndPulseWaiting() const { return endPulse_ == EndPulse::Waiting; }
    bool EndPulseOn() const { return endPulse_ == EndPulse::On; }
    // The end-of-break signal's timer work, run every 20 ms while it waits or is on: it comes
    // on, or goes off, once its time on the clock service has come.
    void EndPulseTick();

    // The day's log from the source directory.
    // The source log is looked at and read off the event loop (LogFetcher). It is new when its
    // text differs from the text last taken (its digest kept beside the working log, so a
    // restart knows it); with none kept, the working log stands and the source seen then is
    // the one it came from; with one that cannot be read, nothing is decided until it can. A
    // new one is copied once it has settled. The day's log is looked at before the folder's
    // other looks. True when the look ended here (file work run here) and found nothing new or
    // took it.
    bool CheckForNewLogFile(bool SkipReCue);
    bool CopyNewLogFile(const std::string& SourceFileName);
    // One look at a source log: true once this machine has seen it unchanged (size, file and
    // change time, text) across looks a log-update interval apart on its steady clock, timed
    // when each read. Each source has looks of its own, forgotten at a look that does not
    // settle and when none was asked for two intervals after a read ended (unless settled; the
    // time a share takes, or its lane waits, is no gap); one its writer holds counts as
    // changing; one not settled after three intervals is told once, with the cause of a refused
    // open, and again when it goes in.
    bool SourceSettled(const std::string& path);

    // The window's log timers: late dump, automatic play and scheduled reload every second;
    // the new-log and future-log checks every LogUpdateInterval seconds.
    void tmrLogReload_Timer();
    void tmrLogUpdateInterval_Timer();
    // The scheduled reload counts as done now: the break the window cued at load is not cued
    // again at the first tick.
    void ResetLogReloadTimes();
    // After the day's last break the next day's log was missing: that day is tried again.
    void RetryNextDayLog();
    // The next day's source log is looked at before the day ends, so it is known settled when
    // the split opens it after the day's last break, and a break just after midnight plays on
    // its time.
    void WatchNextDaysSource();
    bool CheckForFutureLogFiles();
    // A log folder that fails or hangs, or a working log that cannot be read, in a few words
    // ("the log source folder cannot be read"); empty when none. detail gets the status panel's
    // text of it.
    std::string LogTrouble(std::string* detail = nullptr) const;
    // pnlStatus: the future-log check's text and back colour.
    const std::string& StatusText() const { return statusText_; }
    int32_t StatusColour() const { return statusColour_; }
    int32_t LastReloadDate() const { return lastReloadDate_; }
    int32_t LastReloadHour() const { return lastReloadHour_; }

    // What the window mirrors.
    bool DumpEnabled() const { return dumpEnabled_; }
    bool PreviousEnabled() const { return previousEnabled_; }
    int32_t DisplayedBreakPos() const { return displayedBreakPos_; }
    const std::string& TimeRemainText() const { return timeRemainText_; }
    int32_t TimeRemainColour() const { return timeRemainColour_; }
    // listadBreak: title and cart of each listed advert.
    const std::vector<std::pair<std::string, int32_t>>& BreakListing() const { return listing_; }
    static constexpr int32_t kButtonFace = static_cast<int32_t>(0x8000000F);

    bool NextDayLogOpened() const { return nextDayLogOpened_; }
    void SetNextDayLogOpened(bool opened) { nextDayLogOpened_ = opened; }
    // After the day's last break the next day's log was missing: nothing is cued and the next
    // cue tries that day again.
    bool NextDayLogPending() const;

signals:
    void breakListingChanged(int fromAdvert);
    void logDisplayChanged();
    void breakTimesChanged();
    void buttonsChanged();
    void statusChanged();

private:
    // Holds the break tick off while a tick runs, so a notice from inside a player operation
    // never runs it a second time; the timer comes back on when still wanted.
    // While it lives, the split's words are its clock's or its log intake's: they go to its
    // slaves alone.
    class ClockWords {
    public:
        explicit ClockWords(SplitEngine& engine) : engine_(engine), was_(engine.clockWords_) {
            engine_.clockWords_ = true;
        }
        ~ClockWords() { engine_.clockWords_ = was_; }
        ClockWords(const ClockWords&) = delete;
        ClockWords& operator=(const ClockWords&) = delete;

    private:
        SplitEngine& engine_;
        bool was_;
    };
    class TickHold {
    public:
        explicit TickHold(SplitEngine& engine);
        ~TickHold();
        TickHold(const TickHold&) = delete;
        TickHold& operator=(const TickHold&) = delete;

    private:
        SplitEngine& engine_;
    };

    static constexpr int16_t kSplit = 1; // the only split
    static constexpr float kSegueWarning = 10.0f;
    static constexpr float kNearEndWarning = 10.0f;
    // A cue loads and opens the cart from memory: tens of milliseconds on a loaded machine. An
    // advert is cued at least this far ahead of its segue point, or passed over at it.
    static constexpr float kCueLead = 0.5f;
    // A break later than this is late by more than a stall of the clock's tick: one that cannot
    // end before the next break's second is passed over.
    static constexpr double kLateGrace = 5.0;
    // A master's word for a break may come this long after that break's end, by this machine's
    // count: the playout system's "AD_PLAY", relayed as the master's break ends, before the
    // master's tick has ended it.
    static constexpr double kWordGrace = 0.25;
    static constexpr int16_t kEndOfBreakAction = 151;
    void SetBreakTickEnabled(bool enabled);
    void OnBreakTimer();
    void BreakTick();
    // One step of the tick; true when an advert was passed over and the tick goes on.
    bool BreakStep();
    // The break ends as when its last advert finished: next break cued, the end-of-break
    // signal, the playout system told.
    void CompleteBreak();
    // No advert of the cued break could be played: it is done and ends at once.
    void EndBreakWithoutAdverts();
    // An advert that could not be played is left out of the break, with its line in the error
    // file.
    void PassOverAdvert(int16_t advert);
    // The error line of an advert passed over in the break at BreakTime, because of why (empty:
    // why its line cannot be played).
    static std::string PassOverLine(const AdvertEntry& advert, int32_t BreakDate, float BreakTime,
                                    const std::string& because = {});
    static std::string PassOverLine(const std::string& name, int32_t BreakDate, float BreakTime,
                                    const std::string& because);
    // Why the advert's audio could not be played: its file missing, unreadable (the cause) or
    // not read in time.
    std::string AudioWhy(const AdvertEntry& advert);
    // The cued break's audio files missing or unreadable are said once each, with the file and
    // the break, as soon as known (its load, a read's end), and their return; those whose folder
    // fails are said as the folder.
    void TellAudioFiles();
    // A read or look of a file ended: when it is the audio of a break to come, its folder's
    // failure is said once, as the folder, with its cause, and once on its return.
    void AudioFileRead(const std::string& key);
    // A player holding an advert still to start, whose file has a newer version in memory, is
    // cued again with it, unless its segue point is too near.
    void CueNewAudio();
    // The advert put on air from the player plays a version its file no longer holds: said once.
    // Else its file is looked at now, and the look's answer says it when the file had changed.
    void TellOlderAudio(int16_t player, const AdvertEntry& advert);
    // A read or look of a file ended: an advert of it put on air since the look was asked, in a
    // version its file no longer holds, is said (ADC5).
    void TellAiredVersions(const std::string& key);
    struct AiredVersion {
        std::string key; // its file's image key
        Platform::FileImages::Bytes held;
        AdvertEntry advert;
        int32_t breakDate = 0;
        float breakTime = 0;
    };
    std::vector<AiredVersion> airedVersions_; // until the look asked as each went on air answers
    // Whether the advert's audio file is missing, as far as the split can tell now; the answer
    // is kept on the advert for the time still to play. The break's load, the near-end word and
    // a failed cue ask it.
    bool AdvertAudioMissing(int16_t advert);
    // A file read into memory: the adverts still to play learn whether their audio is there,
    // and the cued break's first advert is cued once it is.
    void OnFileRead();
    // The audio of the cued break and of the break after it is asked for and kept in memory,
    // so an audiowall that hangs between breaks costs no sound; loading asks again for what
    // failed before.
    void ReadAheadBreakAudio();
    // Cues the break's advert on player; true when cued.
    bool CueAdvertOn(int16_t player, int16_t advert);
    bool GoOnPast(int16_t advert);
    // The running break's next advert is not cued yet and its audio is in memory now.
    bool NextAdvertAudioArrived();
    // The advert on air is too near its segue point (or past it) for the next one, whose cue
    // failed before, to be cued now.
    bool CueTooLate(const SplitPlayerInfo& info) const;
    // Cues the cued break's first playable advert on an empty player; true when cued.
    bool CueFirstAdvert();
    // The first advert of the cued break that can be played, 0 when none.
    int16_t FirstPlayableAdvert() const;
    // The advert counts in the break's time: it can be played, its audio is not known missing
    // and it was not passed over.
    bool AdvertCounts(int16_t advert) const;
    // The player plays the advert of the cued break: the record notes it on air, and its eject
    // that it played.
    void PutOnAir(int16_t player, const AdvertEntry& advert);
    // Why the advert the player held did not air whole: its audio ended before its data (a read
    // that failed, its file cut, its data that stopped decoding), or the program closed before its
    // segue point; empty when it aired whole. Its eject then says so: cut short when some of it
    // aired, passed over when none of it did.
    std::string CutShortBecause(int16_t player, const SplitPlayerInfo& info) const;
    void NoteEject(int16_t player, const SplitPlayerInfo& info);
    bool AdvertFinished(const SplitPlayerInfo& info, int16_t advert) const;
    bool NextAdvertNeedsCue(const SplitPlayerInfo& info, int16_t advert) const;
    enum class EndPulse { Off, Waiting, On };
    void StartEndOfBreakSignal();
    void StartEndPulse(EndPulse stage, int milliseconds);
    void TriggerAdBreakEnd();
    // The running break ends: it is cleared and the next break cued, then a held cue that
    // names a later break is carried out.
    void EndBreakAndCueNext(bool StopAudio, bool NotifyNetwork, bool ForceCueAudio);
    struct HeldCue {
        int32_t date = 0;
        float time = -1.0f;      // -1: no cue held
        std::string from;        // the slave that sent it; empty for the master
        bool openDay = false;    // "AD_OPENDAY" of date
        bool fromMaster = false; // this machine's master's cue
        bool named = false;      // the master's, with its day: its break
        bool onAir = false;      // the master's break named on its air as this machine joined
    };
    // The break (day, time) the cue names after the break at (EndedDate, EndedTime); time -1
    // when it names none after that break.
    std::pair<int32_t, float> HeldCueBreak(const HeldCue& cue, int32_t EndedDate, float EndedTime);
    // A cue held through the break that ended (at EndedDate, EndedTime) is carried out.
    void FollowHeldCue(const HeldCue& held, int32_t EndedDate, float EndedTime);
    // Where the program's run begins in a day's log ("AD_OPENDAY" cues from there, a late log
    // counts the breaks it passed from there): on the day it started, where the start first
    // cued from; all of a later day; none of an earlier one.
    float StartedFrom(int32_t LogDate) const;
    // "AD_CUE day time CUED": the break this machine cued (or follows), as it names it (Mark
    // "ONAIR": on air as a slave joins).
    static std::string CueWord(int32_t LogDate, float Time, const char* Mark = "CUED");
    // The break at Time of the day's log is the one cued.
    bool IsCued(int32_t LogDate, float Time) const;
    // The break after the day's break at Time (in the next day's log after the day's last);
    // time -1 when none.
    std::pair<int32_t, float> BreakAfter(int32_t LogDate, float Time, bool byClock);
    // The time of the day's first break at or after Time (that the clock may cue, when
    // byClock), -1 when none or no log.
    float FirstBreakTimeFrom(int32_t LogDate, float Time, bool byClock);
    // The first break at or after Time in the day's log open under FileNumber that the clock
    // may cue, 0 when none.
    int32_t NextClockBreakFilePos(int16_t FileNumber, int32_t LogDate, float Time);
    // The same in the split's open log.
    int32_t NextClockBreakFilePos(float Time);
    // The same for the break at Time of the day's log, whose breaks are Log.
    bool ClockMayCueIn(const BreaksDone::LogBreaks& Log, int32_t LogDate, float Time);
    // The adverts told; the breaks told, the program last running at last (date serial).
    size_t TellCutShortBreaks(int32_t day);
    // Every break of the day's log as it is now.
    BreaksDone::LogBreaks DayLogBreaks(int32_t day);
    // The adverts of the day's break at time (whole seconds), as the day's log has them now.
    std::vector<AdvertEntry> DayBreakAdverts(int32_t day, int32_t time);
    // The error line of an advert of the day's break at time cut short (because: why): when it
    // went on air (date serial) and for how long of its length (seconds; below 0 when not
    // known).
    static std::string CutShortLine(int32_t day, int32_t time, const std::string& advert,
                                    double since, float aired, float length,
                                    const std::string& because);
    static constexpr const char* kStoppedDuringBreak = "the program stopped during the break";
    // The breaks the start passes and plays late, told once the day's log is at hand; the
    // program last running at last (date serial), below 0 when never. None is played late
    // (nor a slave's passed said: they are its taking's) when a master's kept cue decides what
    // plays (playsLate false).
    void TellBreaksAtStart(double last, bool playsLate = true);
    // The start's breaks are told once the start's day's log is at hand, whatever path opened a
    // log.
    void TellStartOnceLogIsIn();
    // The day's log was taken here (a working copy), not only delivered.
    bool DayLogTaken(int32_t day);
    // The breaks of the day passed while the program was stopped (first: by a first start).
    size_t TellBreaksPassedWhileDown(int32_t day, double last);
    // The count of those said once.
    static void SayPassedAtStart(size_t breaks, double last);
    // The breaks of the day that the start plays late, within the late-dump limit (first: a
    // first start).
    size_t TellBreaksPlayedLate(int32_t day, bool first);
    // Why the start found a break's time passed.
    static std::string StartedAfter(bool first);
    // The error line of a break dumped for the late-dump limit.
    static std::string LateDumpLine(int32_t BreakDate, float BreakTime);
    // Every break of the log open under number.
    static BreaksDone::LogBreaks ReadLogBreaks(int16_t number);
    // Records the cued break as done.
    void MarkCuedBreakDone(const std::string& How);
    void ClearRunEnd();
    void SetSourceLine(int32_t mode);
    float SumAdvertLengths(int16_t First, int16_t Last);
    // The lengths of the adverts after the current one that are still to play: an advert whose
    // cue is being retried counts until it is passed over, unless its audio is known missing.
    float LengthStillToPlay();
    // The seconds of the break still to play: the playing advert's to its end (one player) or
    // segue point, and those still to play after it.
    float RemainingOnAir();
    // "AD_BREAK_NEAREND" to the playout system, once a break.
    void SendNearEndOnce(float remaining);
    int16_t PlayerCount();
    void SendVantor(const std::string& text);
    static void Trace(const std::string& text);
    void Send(const std::string& text);
    void RefreshDisplay();
    void SetDumpEnabled(bool enabled);
    void SetPreviousEnabled(bool enabled);
    void MarkNothingCued();
    // Opens the next day's log (NextDayLogOpened); the position of its first break that the
    // clock may cue (from the time the clock cues from, when fromClock), 0 when the log is
    // missing or has none (then nothing stays cued).
    int32_t OpenNextDayLog(bool fromClock);
    // A log lane's work is slow (or answers again): the error file and the status panel.
    void SlowLogWork(const std::string& what, double seconds, bool ended);
    // A working log's read has ended (FileImages): a day waiting for it is opened.
    void WorkingLogRead(const std::string& key, const Platform::FileImages::Image& image);
    // How late a break at a local moment is: the seconds elapsed from its instant to now's
    // (negative before it). A time the clocks skip is past any limit once they jump over it.
    static double SecondsLate(int32_t day, double seconds);
    // The local time of day, on day, of the moment late seconds before now (below 0 or past a
    // day's end when that moment is on another day).
    static double TimeOfDayLateBy(int32_t day, double late);
    // The local time of day, on day, of the instant.
    static double TimeOfDayAt(int32_t day, double instant);
    // With no log open, a new day on the clock opens its log as it starts, as the day's last
    // break would have: a day whose log never came leaves the next day's breaks to play.
    void OpenTheClocksDay(const Platform::Clock::Moment& now);
    bool LateDump();
    // The late-dump limit's dumps and PassLateBreakThatOverruns, until neither finds one; the
    // breaks passed, said once. True when a break was dropped.
    bool DropLateBreaks();
    // A break the clock would play late that cannot end before the second of the next break
    // it plays is passed over, with its line. True when one was and another is cued.
    bool PassLateBreakThatOverruns();
    // The seconds from now to the second of the next break after the cued one that the clock
    // may cue (the next day's first after the day's last); infinite when none.
    double SecondsToBreakAfterCued();
    // The seconds an advert takes of its break: to its segue point when the players overlap.
    float PlayLength(const AdvertEntry& advert);
    bool AutomaticPlay();
    // The clock's own start of the cued break (of day and time) as asked, and its line when it
    // started more than kLateGrace after its second (ADT8): how late, and why where known (the
    // program did not run, the clock jumped, the break before ran on, a cart group held it, its
    // log came late, it was cued late). A break
    // whose second came before the program started has its own (ADT4).
    void StartByClock(const std::function<void()>& start);
    void SayLateStart(int32_t day, float time);
    // The scheduler's tick as the machine ran it: its last (by the tick count, and the instant),
    // and the last gap in it (the program did not run: stopped, the machine paused) and jump of
    // the clock past it, each the instant it ended and its seconds; the last tick a break ran.
    struct ClockGaps {
        uint32_t ran = 0;
        double at = 0, breakRan = 0;
        std::pair<int32_t, int32_t> cued{0, 0}; // the cued break (day, position), and since when
        double cuedSince = 0;
        std::pair<double, double> stalled{0, 0}, jumped{0, 0};
    };
    ClockGaps clockGaps_;
    void WatchClockGaps();
    // The instant the break cued now was cued, as the scheduler's ticks saw it.
    double CuedSince();
    // A play asked for and not started yet is tried again: started after a cart group held it,
    // a slave that joined meanwhile hears "AD_PLAY".
    void StartAskedPlay();
    // The play asked for waits for a cart group, its slaves not told (the clock's play, or a
    // slave joined meanwhile): they hear it start.
    bool slavesHearStart_ = false;
    // The cued break is of a later day, more than kLaterDayLead before its time: a word to play
    // it is not carried out (said once, ADT9; the playout system hears the break completed).
    bool RefuseLaterDaysBreak();
    bool CuedOfALaterDay() const;
    static bool OfALaterDay(int32_t LogDate, float Time);
    static constexpr double kLaterDayLead = 3600.0;
    std::pair<int32_t, int32_t> laterDaySaid_{0, -1};
    // Starts the cued break as a play command does, without its trace line and network word;
    // why a break waits is traced only when the reason changed.
    void StartCuedBreak();
    void TraceWait(const std::string& text);
    // A cart group on air holds a break's start (unless breaks may play over cart groups).
    bool CartGroupHolds();
    // The cued break's log came in after the start and after the break's time (since: seconds
    // late).
    bool LogCameAfter(double since);
    // The instant the day's log went in, when after the start; else -1.
    double LogInAfterStart(int32_t LogDate) const;
    void ScheduledReload(const Platform::Clock::Moment& now);
    void MarkReloaded(const Platform::Clock::Moment& now);
    // The future-log check's status; a source log told as not settling is shown over it.
    void SetStatus(const std::string& text, int32_t colour);
    void ShowStatus();
    // What a look at a source asks for: the working log it is copied into, and its day.
    struct Intake {
        std::string source, working;
        int32_t date = 0;
        bool skipReCue = false;
        int32_t askedOn = 0; // the clock's day when the look was asked
    };
    std::string SourceOf(const std::string& workingLog);
    // A look at the working log's source has ended: a settled new delivery is taken.
    bool Looked(const Intake& intake, const LogFetcher::Look& look);
    // Said once a look asked on the day, for the day the next day's open wants, found no log.
    void TellMissingDay(const Intake& intake, const LogFetcher::Look& look);
    bool Take(const Intake& intake, const LogFetcher::Look& look);
    // The copy goes in: false when its write failed at once (else said when it fails).
    bool StoreCopy(const Intake& intake, const LogFetcher::Look& look);
    // A day's working log has come in while another day is open (or none).
    void LogArrived(int32_t date);
    // The clock's day's log was sent again: each break not done that it moved from where the
    // clock would cue it to where it no longer does (past the late limit, or before now without
    // one) is passed over with its line.
    void TellBreaksPutOutOfReach(int32_t day, const BreaksDone::LogBreaks& before);
    // What a look met is said for what has it: the source folder, or the log alone.
    void SourceFolderLooked(const LogFetcher::Look& look);
    // A failure of the source folder is said once, naming the log it failed at (error 0: it
    // answered), and its return naming the same log.
    void FolderLooked(const std::string& folder, int error, const std::string& at);
    // A file of the intake that cannot be read while its folder answers (error 0: it was read,
    // or is missing): said once, naming it and its cause, once it has failed for seconds, and
    // its return once, each with its code.
    struct Codes {
        const char* failed;
        const char* back;
    };
    void FileLooked(const std::string& label, const std::string& path, int error, double seconds,
                    const Codes& codes, const std::string& consequence);
    // The digest of the text last taken into the working log is known: here, or read by the
    // look. False when it could not be read, or was forgotten since the look asked: the
    // delivery is then neither taken nor counted as taken.
    bool KeptKnown(const std::string& working, const LogFetcher::Look& look);
    // The digest of the delivery taken into working is kept beside it; a failed write is said
    // once, written again at each look of it, and its return said.
    void KeepDigest(const std::string& working, const std::string& digest);
    void DigestKept(const std::string& working, const std::string& digest, int error);
    // A delivered log whose open is refused for a minute or more from its last read: it may be
    // its rights, said once for each such row of refusals.
    void RefusedAWhile(const LogFetcher::Look& look);
    // A line of the error file, with its code; said as a problem without it.
    static void SayCoded(const std::string& line);
    // A line of the error file, with its code, said as a problem, and the status shown.
    void SayLogTrouble(const std::string& line);
    // The look read a log with text. One its writer refused, or found empty, counts as a look at
    // a log still being written; one that failed or found none ends the looks' row (LookEnds).
    bool Readable(const LogFetcher::Look& look);
    // A look that does not settle (failed, missing, the text already taken, a break running):
    // what the looks remember of the source lasts no longer, so the next look starts afresh.
    void LookEnds(const std::string& path);
    // A delivery is new when its text differs from the one last taken into the working log.
    bool SourceIsNew(const std::string& working, const LogFetcher::Look& look);
    bool Settled(const LogFetcher::Look& look);
    // A round of looks begins (the log-update timer): its time is kept.
    void LookRoundBegins();
    // More than one round of looks began between the end of the read at last and the asking at
    // asked: a look was missed (a break ran, the day moved on), not merely late.
    bool LooksMissed(uint32_t last, uint32_t asked) const;
    // The source went in (copied), or is the text already taken: its looks end, and a source
    // told as not settling is told taken when copied.
    void SourceTaken(const std::string& path, bool copied = true);
    // A copy that failed for a reason other than a delivery still being written, hostError
    // telling why: told once for each run of failures, naming the working log, and again when a
    // copy goes through.
    void CopyFailed(int hostError, const Intake& intake);
    void CopyWorked(const std::string& source);
    // The break of the working log cued by name (by hand, "AD_CUE", Previous), its time and
    // adverts; none when the clock cued it or nothing of the working log's day is cued.
    struct CuedBreak {
        int32_t time = 0;
        BreaksDone::AdvertKeys adverts;
    };
    std::optional<CuedBreak> NamedCue();
    // After a new copy of the log or the scheduled reload: the break cued by name stays cued
    // (KeepCue); else the clock cues by the log's times.
    void CueAfterLoad(const std::optional<CuedBreak>& named);
    // After a new copy of the log or at the scheduled reload: a break cued by name (by hand,
    // "AD_CUE", Previous) is cued again, and the network told, while the log holds it (at its
    // time, or moved with the same adverts) and it is not done. False when the split must cue
    // by the clock.
    bool KeepCue(const CuedBreak& cued);
    // Where the clock cues from in a day's log: on the clock's day, the breaks not passed by
    // the late-dump limit (with none, whose second has not passed); all of a later day; none
    // of an earlier one.
    static float ClockCueFrom(int32_t LogDate);
    bool LogOpen();
    int16_t LogNumber();
    // A day's log opened for reading under a file number of its own (the destination copy,
    // else the source); 0 when there is none.
    int16_t OpenDayLog(int32_t LogDate);
    // What read makes of a day's log: the split's open one when it is that day's, else one
    // opened for the reading and closed after; none when there is no log.
    float ReadDayLog(int32_t LogDate, float none, const std::function<float(int16_t)>& read);
    // The length of the break at BreakTime in the log open under number.
    float BreakLengthIn(int16_t number, float BreakTime);
    static float LineTimeAt(int16_t FileNumber, int32_t FilePos);
    // The break after the cued one in the open log that the clock may cue, 0 when none.
    int32_t BreakAfterCued();

    SplitSender* sender_ = nullptr;
    SplitPlayers* players_ = nullptr;
    SplitCartQueue* cartQueue_ = nullptr;
    QTimer tmradBreak_;
    QTimer tmrEndPulse_;
    EndPulse endPulse_ = EndPulse::Off;
    double endPulseFrom_ = 0, endPulseDue_ = 0; // clock milliseconds
    bool tickWanted_ = false;
    int tickHeld_ = 0;
    std::string timeRemainText_;
    int32_t timeRemainColour_ = kButtonFace;
    std::vector<std::pair<std::string, int32_t>> listing_;
    bool dumpEnabled_ = false;
    bool previousEnabled_ = false;
    int32_t displayedBreakPos_ = 0;
    bool nextDayLogOpened_ = false;
    int32_t pendingNextDay_ = 0; // the day whose log is to be tried again, 0 = none
    int32_t missingDayTold_ = 0; // the day last said to have no log
    int32_t dayToOpen_ = 0;      // the day the next day's open last looked for
    int32_t openDayWanted_ = 0;  // the day "AD_OPENDAY" asked for before its log was in
    int imagesListener_ = 0;
    bool logArriving_ = false;
    std::set<std::string> slowLogWork_; // shown on the status panel while a log lane is slow
    int32_t lastReloadDate_ = -1;
    float lastReloadTime_ = 0.0f;
    int32_t lastReloadHour_ = -1;
    // The day whose reload found no log to open, until a reload is done.
    int32_t reloadWaitingDay_ = -1;
    // The cued break (day, position) the scheduler has told the network to play; the reason
    // last traced why a break waits.
    std::pair<int32_t, int32_t> playAsked_{0, 0};
    HeldCue heldCue_; // held while the break runs
    // The master's break as its words name it: its day and time, the moment (as an instant on
    // this machine's clock) its "AD_PLAY" was heard, and whether its "AD_DUMP" was.
    struct MastersBreak {
        int32_t date = 0;
        float time = -1.0f; // -1: none named
        std::optional<double> playedAt;
        bool dumped = false;
        bool logNotIn = false;      // its "AD_PLAY" came before its day's log was in here
        bool beforeJoin = false;    // on the master's air already as this machine joined
        bool guessed = false;       // an older master's next break, by this machine's log
        bool named = false;         // (what was heard of it) named by the master, not guessed
        Joined joined = Joined::No; // on its air as this machine (or its master) joined
    };
    static MastersBreak Guessed(int32_t LogDate, float Time);
    MastersBreak mastersBreak_;
    // The master names each break it cues with its day (heard since its link was made), and
    // this machine follows those breaks.
    bool masterNames_ = false;
    // It marks the breaks it names ("CUED", "ONAIR"): its other cues are times to cue from.
    bool masterMarks_ = false;
    bool Following() const { return masterNames_ && mastersBreak_.time >= 0 && masterHeard_; }
    // The master was heard since its link was made, and lately: it has not been said lost.
    bool masterHeard_ = false;
    double heardAt_ = -1e300;   // the instant it was last heard
    double linkMadeAt_ = 0;     // the instant its link was last made
    bool notHeardSaid_ = false; // its silence is said, its return not yet
    // The master is lost (its link, or not heard): this machine plays by its own clock; its
    // slaves, following the master's break (following), hear its own cue.
    void MasterLost(bool following);
    static std::string MasterName();
    // The breaks waiting that a re-sent log dropped, or that were played, dumped or passed.
    void ForgetDoneWaiting();
    // Breaks of this machine's log a master's word moved it past before their second (day,
    // whole seconds): each waits for its second.
    std::set<std::pair<int32_t, int32_t>> waiting_;
    // Each second: a break waiting whose second has come is passed over (ADN2) once the master,
    // heard since that second, has gone past it; the master not heard, this machine's clock
    // plays them, the earliest first (ADN7 as one starts late).
    void DecidePassedByWord();
    // The master's break is after the day's break at Time, or was on its air before this
    // machine could hear it, or it names none.
    bool MasterWentPast(int32_t LogDate, float Time) const;
    // The master not heard: the earliest break waiting, when before the cued one, is cued for
    // this machine's clock; the cued break, when late, is said as it starts.
    void CueForOwnClock();
    std::pair<int32_t, int32_t> lateByOwnClock_{0, -1}; // the break (day, time) said so
    // That break starts late (ADN7).
    void SayLateByOwnClock();
    // The master's break, on its air, is played here late (its slaves told when the master is
    // lost since).
    void PlayMastersBreakLate();
    // This machine is set to follow a master.
    static bool HasMaster();
    // The master's breaks named before the one it names now, the latest last.
    std::deque<MastersBreak> mastersPast_;
    static constexpr size_t kMastersPastKept = 32;
    // A master's break and one of this machine's log are the same break when their times on
    // the same day are at most this far apart (logs of one station's splits carry each break
    // at its time, to the second; a few seconds more keeps a rounded time the same break).
    static constexpr float kSameBreakSeconds = 5.0f;
    static constexpr float kNoLog = -2.0f;
    // This machine's break of the master's break at Time of the day's log: the nearest within
    // kSameBreakSeconds, -1 when none, kNoLog without the day's log.
    float OwnBreakAt(int32_t LogDate, float Time);
    // The first break at or after Time of the day's log (the next day's after its last) not
    // played, dumped or said passed here; time -1 when none.
    std::pair<int32_t, float> OwnBreakFrom(int32_t LogDate, float Time);
    // The cued break is the one its slaves heard named: its own of the master's it follows
    // (or it follows none).
    bool CuedIsNamed();
    // ... and one its clock may play: not on the master's air already.
    bool CuedIsMastersBreak();
    // What was heard of the master's break within kSameBreakSeconds of the day's Time, each
    // time it was named (this one or before): time -1 when the master named none there.
    MastersBreak HeardOf(int32_t LogDate, float Time) const;
    // A new break of the master's: the one before is kept with what was heard of it.
    void NoteMastersBreak(int32_t LogDate, float Time, bool Joining);
    // Why a break of this machine's is passed as it follows its master.
    enum class Passing { Followed, Joined, LogIn };
    // This machine goes to its break of the master's break at Time (Named: that break, as the
    // master named it; else the first of its own at or after the time), or without one to its
    // own next break; the breaks it passes on the way are said (ADN2), each with why. Without
    // the day's log the cue is kept until it is in.
    // PastIt: its own break of the master's is passed too, the one after it cued.
    void FollowMaster(int32_t LogDate, float Time, bool Named, Passing passing,
                      bool PastIt = false);
    // The cued break's position is in its day's log: that log is the one open.
    void OpenCuedDaysLog();
    // A slave that follows its master's named break goes to it again, after its own clock,
    // a log going in or the day opening moved its cue; the breaks it moves past are said.
    void FollowMastersBreak();
    // A cue that found the break cued before (a cue was): the slaves hear it named again.
    void NameCueAgain(std::pair<int32_t, int32_t> before);
    // A cue of the master's (Named: with its day) on the day, held while a break runs.
    void MastersCue(int32_t LogDate, float Time, bool Named, bool Joining, bool OnAir = false);
    // The words of an older master: its "AD_PLAY" or "AD_DUMP" heard at the instant is of the
    // break after the one it named once that has ended there by its length here.
    MastersBreak OlderMastersBreak(bool play, double at);
    // The master's break, played there, is not in this log: said once (ADN4).
    void SayNotInLog(const MastersBreak& master);
    // So for each master's break of the days From to To played there (this one or before), its
    // day's log in; each looked for once (lookedFor_, day and time).
    void SayPlayedNotInLog(int32_t From, int32_t To);
    std::set<std::pair<int32_t, int32_t>> lookedFor_;
    std::set<std::pair<int32_t, int32_t>> saidNotInLog_; // the master's breaks said (day, time)
    // The break (day, whole seconds) whose start a cart group held after a play was asked.
    std::pair<int32_t, int32_t> cartsHeld_{0, -1};
    // An older master's break is on its air until this instant (infinite: until it names the
    // next, as it does as that break ends).
    double masterOnAirUntil_ = 0;
    // The master's break once it has ended on the master at the instant: the break after it.
    // Needs its day's log; as it was without one.
    MastersBreak MastersBreakAt(const MastersBreak& named, double at);
    // The master's break after its "AD_PLAY" (play) or "AD_DUMP" heard at the instant.
    MastersBreak MastersBreakAfter(const MastersBreak& named, bool play, double at);
    // The time of the day's break at or after Time when it was played or dumped here (orTold:
    // or said passed while the program was stopped); -1 when not, or without the day's log.
    float DoneBreakAt(int32_t LogDate, float Time, bool orTold);
    // The seconds the day's break at Time plays, by this machine's log.
    float BreakSeconds(int32_t LogDate, float Time);
    // A network cue heard before its day's log was in; the master's "AD_PLAY" (true) and
    // "AD_DUMP" (false) heard after it, each with its instant; and whether it is the master's.
    struct KeptCue {
        int32_t date = 0;
        float time = -1.0f; // -1: none kept
        std::vector<std::pair<double, bool>> words;
        bool fromMaster = false;
        bool named = false;  // the master's break, as it named it
        bool pastIt = false; // on the master's air as this machine joined
    };
    KeptCue keptCue_;
    // Keeps a cue until its day's log is in (a cue of the kept break keeps its words).
    void KeepCue(int32_t LogDate, float Time, bool fromMaster, bool named = false);
    // "AD_PLAY" (play) or "AD_DUMP" kept with a kept cue; false when none is kept.
    bool KeepWordWithKeptCue(bool play);
    // A kept cue whose day's log is in is taken: a day other than the loaded one's is opened.
    void RetryKeptCue();
    // The kept cue is dropped for another (a break the master played before its log was in
    // here is said as the log goes in).
    void DropKeptCue();
    // The kept cue is carried out now its log is in: the master's break (an older master's as
    // its words moved it on), played late when it is still on the master's air, the breaks
    // passed before it said; false when none is, or it cues nothing. Every path that opens a
    // log or a day asks it.
    bool TakeKeptCue();
    // The breaks from the break at From (day, time) to before To (day, time) not played, dumped
    // or told here are passed over, each said (ADN2) with why (by passing, when its log went
    // in and what the master did with it); the count said once. Those whose second has not
    // come wait for it (waiting_).
    void PassBreaksBetween(std::pair<int32_t, float> From, std::pair<int32_t, float> To,
                           Passing passing);
    // The cued break is not past the late-dump limit.
    bool WithinLateLimit();
    // The cued break passed over so (ADN2), with those after it the clock no longer cues; the
    // next one cued.
    void PassCuedBreak(Passing passing);
    // When each day's log went in here, else when it was first read as delivered (an
    // instant), by day.
    std::map<int32_t, double> logTakenAt_;
    // Where the breaks this machine may not have heard its master play begin, as it joins or
    // its log of the day comes in: where the program started on its first day, or the start of
    // that day (it ran the day before), or that day's first start or first break recorded here
    // when earlier.
    std::pair<int32_t, float> UnheardFrom(int32_t LogDate);
    // Why the day's break at Time is passed over as this machine follows its master.
    std::string WhyPassed(int32_t LogDate, float Time, Passing passing) const;
    // A break of this machine's has ended: the master's break, cued here and started by the
    // master meanwhile, is played late while on the master's air (ADN3), else passed over
    // (ADN2) and the next one cued.
    void CatchUpWithMaster();
    // The cued break, the master's, is played late as this machine joins the master while it
    // is on the master's air: said (ADN3).
    void SayPlayedLateAsJoined(const std::string& why);
    bool clockWords_ = false; // a ClockWords scope lives
    // The start's breaks wait for the day's log to be told: when the program last ran.
    std::optional<double> startToTell_;
    // The day before the start's, its log not in at the start: when the program last ran.
    std::optional<double> dayBeforeToTell_;
    bool firstStart_ = false; // nothing was recorded the day before or on the day it started
    // The start's day and where its clock first cued from.
    std::pair<int32_t, float> startCue_{0, 0.0f};
    double startInstant_ = 0;                  // the instant the program started
    double breakStartedAt_ = 0;                // the instant the running break started
    std::pair<int32_t, int32_t> refusedCue_{}; // the break last said refused (day, time)
    bool cueNamed_ = false;                    // the cued break was named, not cued by the clock
    bool cuedInPlace_ = false;     // the cued player holds the advert after the next one, given up
    bool cueFailed_ = false;       // the last cue of the next advert found a player but failed
    std::set<int16_t> passedOver_; // adverts of the break left out, with their lines
    std::set<std::string> audioSaid_; // audio files said missing or unreadable for the break
    std::pair<int32_t, float> audioSaidBreak_{0, -1.0f}; // that break's date and time
    bool firstCueWanted_ = false;    // the cued break's first advert waits for its audio
    std::vector<int32_t> readAhead_; // carts of the cued and the next break, audio kept
    // The near-end word waits at most this long for looks at files that may be back.
    static constexpr std::chrono::milliseconds kNearEndHold{1000};
    std::optional<std::chrono::steady_clock::time_point> nearEndLookSince_;
    struct OnAirAdvert {
        int32_t date = 0;
        float time = -1.0f; // the break's
        int32_t cart = 0;
        std::string title, reference;
        float length = 0.0f, segue = 0.0f;
        double since = 0.0; // the moment it went on air (date serial)
    };
    std::map<int16_t, OnAirAdvert> onAir_; // by player, until its eject
    bool stopping_ = false;                // the program is closing
    std::string waitTraced_;
    std::string statusText_ = "Checking Future Logs";
    int32_t statusColour_ = kButtonFace;
    std::pair<std::string, int32_t> futureStatus_{statusText_, statusColour_};
    // What a look saw of a source: settled by size, file and change time, and text.
    // The change time tells one sending from the next, whatever file time the writer sets.
    struct SourceSeen {
        int64_t size = -1, modified = 0, changed = 0;
        std::string digest;
        bool operator==(const SourceSeen&) const = default;
    };
    struct SourceLooks {
        SourceSeen seen;               // at the last look
        uint32_t since = 0;            // tick count of the first look at that print
        uint32_t first = 0;            // tick count of the first of the looks in a row
        uint32_t last = 0;             // tick count of the end of the last look's read
        bool told = false;             // told as not settling (and not settled since)
        bool settledAfterTold = false; // settled since: its taking is said
        bool fresh = false;            // the last look did not settle: the next starts afresh
        bool settled = false;          // the last look found it settled
    };
    std::map<std::string, SourceLooks> looks_; // by source path, until it goes in
    std::deque<uint32_t> lookRounds_;          // tick counts of the last rounds of looks
    // The digest of the source text last taken, by working-log path.
    std::map<std::string, std::string> copied_;
    // Digests not yet known to be kept beside their working logs, by working-log path.
    struct UnkeptDigest {
        std::string digest;
        bool writing = false;
        GeneralFunctions::FailureEpisode failure;
    };
    std::map<std::string, UnkeptDigest> unkept_;
    std::map<std::string, GeneralFunctions::FailureEpisode> shareFailures_; // by source folder
    std::map<std::string, GeneralFunctions::FailureEpisode> wallFailures_;  // by audiowall folder
    // Files of the intake that cannot be read (delivered logs, records of the log last taken),
    // by path, while they fail.
    std::map<std::string, GeneralFunctions::LastingFailure> fileFailures_;
    // Delivered logs whose opens are refused (EACCES, EPERM) since their last read, by path.
    std::map<std::string, GeneralFunctions::LastingFailure> refusals_;
    GeneralFunctions::FailureEpisode copyFailures_;
};
