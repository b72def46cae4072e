#pragma once
// One running copy per station on this machine, a station being the records it writes: its .REC,
// .ERR and .DONE files, each its folder as it is on disk (links followed) and its name with the
// date left open. Two copies that would write one of them are one station, whatever their
// settings files are called, copied, linked or saved as; stations with records of their own run
// side by side. A folder that does not answer in a few seconds (a hung share) is not waited for:
// it is held by its name as the settings give it until it answers, then by its real path too. The
// hold lasts as long as its copy: a helper ended alone is taken again at once, or its loss said.
#include "core/MainSettings.h"

#include "platform/RunOnce.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace StationHold {

// How long a start waits for a record folder's real path.
constexpr int kFolderWaitMs = 3000;

// A record file of a station: its folder as the settings give it, and its name with the date left
// open ("{yymmdd}.REC"); compared in capitals.
struct Record {
    std::string folder;
    std::string name;
};

// A log file's name for a date as text: the prefix or suffix, the date, the extension (the
// reconcile one when asked).
std::string LogFileName(const MainSettings::SplitSettings& split, const std::string& date,
                        bool reconcile);

// The records of a split: its .REC and .ERR (in the destination folder when recInDestination,
// else the incoming one) and its .DONE (beside the working logs).
std::vector<Record> RecordsOf(const MainSettings::SplitSettings& split, bool recInDestination);

// The machine a hold works on: this one, or in tests a simulated one.
class Machine {
public:
    virtual ~Machine() = default;
    // The folder's real path (found ignoring case, links followed) when it answers within
    // kFolderWaitMs; else nullopt, and later gets it, on the event loop, once it answers.
    virtual std::optional<std::string>
    RealFolder(const std::string& folder, std::function<void(const std::string& real)> later) = 0;
    virtual Platform::RunOnce::Hold Hold(const std::vector<std::string>& names,
                                         const std::string& about) = 0;
    virtual void Watch(Platform::RunOnce::HelperEnded ended) = 0;
    virtual void LetGo() = 0;
};
Machine& ThisMachine();

// One copy's hold of its station.
class Station {
public:
    // about: what a start refused by this copy is told of it ("process 4242, settings ..."). told:
    // trouble said while it runs. stop: this copy must stop, and why (another copy holds its
    // station now).
    Station(Machine& machine, std::string about, std::function<void(const std::string&)> told,
            std::function<void(const std::string&)> stop);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Holds the station of records for this copy: empty, or why the start stops ("this station
    // runs in another copy of the program: process 4242, settings /w/NORTH.INI; both write
    // /srv/north/dest/{yymmdd}.DONE"). A hold that cannot be made is told, and the start goes on.
    std::string Hold(const std::vector<Record>& records);
    // The station's key, for its kept-lines file: its .DONE record, its folder as on disk (as
    // given where it did not answer).
    std::string Key() const;
    void LetGo();

private:
    struct Name {
        std::string name;  // as held
        std::string shown; // the record's path
    };
    struct Alive {
        bool alive = true;
    };
    std::string Take(const std::vector<Name>& names);
    void Resolved(const std::string& given, const std::string& real);
    void Ended(const std::vector<std::string>& names);
    std::string Shown(const std::string& name) const;

    Machine& machine_;
    std::string about_;
    std::function<void(const std::string&)> told_, stop_;
    std::vector<Record> records_;
    std::vector<std::string> real_; // by record: its folder as on disk, empty until it answers
    std::vector<Name> names_;       // held, or to be held again
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    bool stopped_ = false;
};

} // namespace StationHold
