// A station is the records it writes: settings files that name one folder through a link from
// another folder, or one settings file hard-linked into another folder, are one station, refused
// with the copy that runs and what both write; a station of its own beside it runs. A folder that
// does not answer is held by its name as given, then by its real path too once it answers, and a
// copy that holds that path then stops this one, saying so.
#include "support/TestSupport.h"

#include "core/MainSettings.h"
#include "core/StationHold.h"
#include "main_window/ProgramContext.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

namespace fs = std::filesystem;

// The records of the split of the settings file at path, as the program loads them.
std::vector<StationHold::Record> RecordsIn(const std::string& path) {
    MainSettings::LoadSplitSettings(path, 1);
    return StationHold::RecordsOf(MainSettings::SplitSettingsOf(1), true);
}

std::string Settings(const std::string& destination, const std::string& prefix = "") {
    return "[General]\r\nLogDestinationDirectory1=" + destination +
           "\r\n[LogFileName]\r\nPreSuffix1=" + prefix + "\r\n";
}

// Folders that answer, or not yet; names held by copies, each saying its name.
class Machine final : public StationHold::Machine {
public:
    std::map<std::string, std::string> real;       // folder -> its real path
    std::map<std::string, std::string> held;       // name -> the copy holding it
    std::function<void(const std::string&)> later; // the folder that does not answer, heard
    std::string hanging;

    std::optional<std::string>
    RealFolder(const std::string& folder,
               std::function<void(const std::string& real)> answered) override {
        if (folder != hanging) return real.count(folder) ? real[folder] : folder;
        later = std::move(answered);
        return std::nullopt;
    }
    Platform::RunOnce::Hold Hold(const std::vector<std::string>& names,
                                 const std::string& about) override {
        for (const std::string& name : names)
            if (held.count(name) && held[name] != about) return {false, held[name], name, 0};
        for (const std::string& name : names)
            held[name] = about;
        return {true, "", "", 0};
    }
    void Watch(Platform::RunOnce::HelperEnded) override {}
    void LetGo() override {}
};

} // namespace

TEST(StationHold, ALinkOrAHardLinkFromAnotherFolderIsTheSameStationAndAStationOfItsOwnRuns) {
    TestSupport::ScratchDir dir;
    ProgramContext context;
    ContextScope scope(context);
    const std::string north = dir.File("north"), other = dir.File("other");
    for (const std::string& folder :
         {north + "/dest", north + "/source", other, dir.File("south/dest")})
        fs::create_directories(folder);
    fs::create_directory_symlink(north + "/dest", other + "/dest");
    TestSupport::WriteBytes(dir.File("NORTH.INI"), Settings(north + "/dest"));
    fs::create_hard_link(dir.File("NORTH.INI"), other + "/HARD.INI");
    TestSupport::WriteBytes(other + "/LINKED.INI", Settings(other + "/dest"));
    TestSupport::WriteBytes(dir.File("SOUTH.INI"), Settings(dir.File("south/dest")));
    TestSupport::WriteBytes(dir.File("BESIDE.INI"), Settings(north + "/dest", "B"));
    std::vector<std::string> told;
    const auto tell = [&told](const std::string& text) { told.push_back(text); };
    const auto stop = [](const std::string& why) { ADD_FAILURE() << "stopped: " << why; };

    StationHold::Station runs(StationHold::ThisMachine(), "process 4242, settings NORTH.INI", tell,
                              stop);
    ASSERT_EQ(runs.Hold(RecordsIn(dir.File("NORTH.INI"))), "");
    for (const std::string& copy : {other + "/HARD.INI", other + "/LINKED.INI"}) {
        StationHold::Station second(StationHold::ThisMachine(), "process 4343", tell, stop);
        const std::string why = second.Hold(RecordsIn(copy));
        EXPECT_EQ(why.rfind("this station runs in another copy of the program: process 4242, "
                            "settings NORTH.INI; both write " +
                                fs::canonical(north + "/dest").string() + "/",
                            0),
                  0u)
            << copy << ": " << why;
    }
    for (const std::string& own : {dir.File("SOUTH.INI"), dir.File("BESIDE.INI")}) {
        StationHold::Station beside(StationHold::ThisMachine(), "process 4444", tell, stop);
        EXPECT_EQ(beside.Hold(RecordsIn(own)), "") << own;
    }
    EXPECT_TRUE(told.empty()) << told.front();
    runs.LetGo();
}

TEST(StationHold, AFolderThatDoesNotAnswerIsHeldByItsNameThenByItsRealPath) {
    Machine machine;
    machine.hanging = "/srv/share/dest";
    machine.real["/srv/local/dest"] = "/srv/local/dest";
    MainSettings::SplitSettings split;
    split.DateFormat = "yymmdd";
    split.Extension = "LOG";
    split.ReconcileExtension = "REC";
    split.LogDestinationDirectory = "/srv/share/dest";
    std::vector<std::string> told, stopped;
    StationHold::Station station(
        machine, "process 1", [&](const std::string& text) { told.push_back(text); },
        [&](const std::string& why) { stopped.push_back(why); });
    ASSERT_EQ(station.Hold(StationHold::RecordsOf(split, true)), "");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "The folder /srv/share/dest does not answer after 3 s: this station is held "
                       "by that folder's name as the settings give it until it answers");
    EXPECT_EQ(station.Key(), "/srv/share/dest/{YYMMDD}.DONE");
    // Meanwhile a copy through the share's real path took it: this one stops once it answers.
    machine.held["record /mnt/north/dest/{YYMMDD}.REC"] = "process 2, settings B2.INI";
    ASSERT_TRUE(machine.later);
    machine.later("/mnt/north/dest");
    EXPECT_EQ(station.Key(), "/mnt/north/dest/{YYMMDD}.DONE");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0], "this station runs in another copy of the program: process 2, settings "
                          "B2.INI; both write /mnt/north/dest/{yymmdd}.REC: this copy stops");
}
