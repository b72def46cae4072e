#include "core/StationHold.h"

#include "core/GeneralFunctions.h"

#include "platform/Bounded.h"
#include "platform/Files.h"
#include "platform/VB.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <utility>

namespace StationHold {
namespace {

namespace fs = std::filesystem;

// How long a hold that could not be taken again waits before its next try.
constexpr int kRetryMs = 1000;

// A folder as the settings give it: absolute, lexically normal, without a last separator.
std::string GivenFolder(const std::string& folder) {
    std::error_code ec;
    std::string path = fs::absolute(Platform::HostPath(folder), ec).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string NameOf(const std::string& folder, const Record& record) {
    return "record " + folder + "/" + VB::UCase(record.name);
}

// The real path of a folder on this machine's disk: found ignoring case, links followed; as
// given when it cannot be found.
std::string RealPathOf(const std::string& folder) {
    std::error_code ec;
    const fs::path real = fs::canonical(Platform::ResolveExisting(folder), ec);
    return ec ? folder : real.string();
}

class MachineOf final : public Machine {
public:
    std::optional<std::string>
    RealFolder(const std::string& folder,
               std::function<void(const std::string& real)> later) override {
        return Platform::CallWithin<std::string>(
            [folder] { return RealPathOf(folder); }, std::chrono::milliseconds(kFolderWaitMs),
            [later = std::move(later)](std::string&& real) {
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        app, [later, real] { later(real); }, Qt::QueuedConnection);
            });
    }
    Platform::RunOnce::Hold Hold(const std::vector<std::string>& names,
                                 const std::string& about) override {
        return Platform::RunOnce::HoldNames(names, about);
    }
    void Watch(Platform::RunOnce::HelperEnded ended) override {
        Platform::RunOnce::WatchHelpers(std::move(ended));
    }
    void LetGo() override { Platform::RunOnce::LetGo(); }
};

} // namespace

std::string LogFileName(const MainSettings::SplitSettings& split, const std::string& date,
                        bool reconcile) {
    const std::string& extension = reconcile ? split.ReconcileExtension : split.Extension;
    if (split.Suffix == 0) return split.PreSuffix + date + "." + extension;
    return date + split.PreSuffix + "." + extension;
}

std::vector<Record> RecordsOf(const MainSettings::SplitSettings& split, bool recInDestination) {
    const std::string date = "{" + split.DateFormat + "}";
    const std::string rec = LogFileName(split, date, true);
    const std::string log = LogFileName(split, date, false);
    const auto title = [](const std::string& name) { return name.substr(0, name.rfind('.')); };
    const std::string& recFolder =
        recInDestination ? split.LogDestinationDirectory : split.LogSourceDirectory;
    return {{recFolder, rec},
            {recFolder, title(rec) + ".ERR"},
            {split.LogDestinationDirectory, title(log) + ".DONE"}};
}

Machine& ThisMachine() {
    static MachineOf machine;
    return machine;
}

Station::Station(Machine& machine, std::string about, std::function<void(const std::string&)> told,
                 std::function<void(const std::string&)> stop)
    : machine_(machine), about_(std::move(about)), told_(std::move(told)), stop_(std::move(stop)) {}

Station::~Station() {
    alive_->alive = false;
}

std::string Station::Hold(const std::vector<Record>& records) {
    records_ = records;
    real_.assign(records.size(), "");
    std::vector<Name> names;
    std::map<std::string, std::optional<std::string>> folders; // each asked once
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string given = GivenFolder(records[i].folder);
        if (!folders.count(given)) {
            std::weak_ptr<Alive> alive = alive_;
            folders[given] =
                machine_.RealFolder(given, [this, alive, given](const std::string& real) {
                    if (const auto live = alive.lock(); live && live->alive) Resolved(given, real);
                });
            if (!folders[given])
                told_("The folder " + given + " does not answer after " +
                      std::to_string(kFolderWaitMs / 1000) +
                      " s: this station is held by that folder's name as the settings give it "
                      "until it answers");
        }
        const std::optional<std::string>& real = folders[given];
        const std::string shown = given + "/" + records[i].name;
        names.push_back({NameOf(given, records[i]), shown});
        if (real && *real != given)
            names.push_back({NameOf(*real, records[i]), *real + "/" + records[i].name});
        real_[i] = real.value_or("");
    }
    std::weak_ptr<Alive> alive = alive_;
    machine_.Watch([this, alive](const std::vector<std::string>& ended) {
        if (const auto live = alive.lock(); live && live->alive) Ended(ended);
    });
    return Take(names);
}

std::string Station::Take(const std::vector<Name>& names) {
    std::vector<std::string> texts;
    for (const Name& name : names)
        texts.push_back(name.name);
    const Platform::RunOnce::Hold hold = machine_.Hold(texts, about_);
    if (!hold.held) {
        const auto shared = std::find_if(names.begin(), names.end(), [&hold](const Name& name) {
            return name.name == hold.name;
        });
        return "this station runs in another copy of the program: " + hold.holder +
               "; both write " + (shared != names.end() ? shared->shown : Shown(hold.name));
    }
    names_.insert(names_.end(), names.begin(), names.end());
    if (hold.error != 0)
        told_("Cannot hold this station (" + names.front().shown + ") for this copy (" +
              GeneralFunctions::CauseText(hold.error) + "): a second start of it is not refused");
    return "";
}

std::string Station::Shown(const std::string& name) const {
    for (const Name& held : names_)
        if (held.name == name) return held.shown;
    return name;
}

void Station::Resolved(const std::string& given, const std::string& real) {
    std::vector<Name> names;
    for (size_t i = 0; i < records_.size(); ++i) {
        if (GivenFolder(records_[i].folder) != given || !real_[i].empty()) continue;
        real_[i] = real;
        if (real != given)
            names.push_back({NameOf(real, records_[i]), real + "/" + records_[i].name});
    }
    told_("The folder " + given + " answers" +
          (real != given ? ": this station is held by its real path " + real + " too" : ""));
    if (names.empty() || stopped_) return;
    const std::string why = Take(names);
    if (why.empty() || std::exchange(stopped_, true)) return;
    stop_(why + ": this copy stops");
}

void Station::Ended(const std::vector<std::string>& ended) {
    if (stopped_) return;
    const Platform::RunOnce::Hold hold = machine_.Hold(ended, about_);
    if (!hold.held) {
        stopped_ = true;
        stop_(std::string("the process that held this station for this copy ended, and this "
                          "station runs in another copy of the program now: ") +
              hold.holder + "; both write " + Shown(hold.name) + ": this copy stops");
        return;
    }
    if (hold.error == 0) {
        told_("The process that held this station for this copy ended: it is held again");
        return;
    }
    told_("The process that held this station for this copy ended, and it cannot be held again (" +
          GeneralFunctions::CauseText(hold.error) +
          "): a second start of it is not refused until it is");
    std::weak_ptr<Alive> alive = alive_;
    QTimer::singleShot(kRetryMs, [this, alive, ended] {
        if (const auto live = alive.lock(); live && live->alive) Ended(ended);
    });
}

std::string Station::Key() const {
    if (records_.empty()) return "";
    const size_t done = records_.size() - 1;
    const std::string folder =
        real_[done].empty() ? GivenFolder(records_[done].folder) : real_[done];
    return folder + "/" + VB::UCase(records_[done].name);
}

void Station::LetGo() {
    machine_.Watch({});
    machine_.LetGo();
    names_.clear();
}

} // namespace StationHold
