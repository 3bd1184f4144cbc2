#include "commands/settings_commands.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "base/report_escaping.h"
#include "config/config_file.h"
#include "ending/program_exit.h"
#include "settings/config_reader.h"
#include "settings/config_writer.h"
#include "settings/setting_fields.h"
#include "settings/setting_parse.h"
#include "settings/setting_print.h"
#include "storage/file_failure.h"
#include "storage/rescue_copy.h"
#include "storage/unwritable.h"

namespace doduv {

namespace {

void report(std::FILE* err, const std::string& what) {
    std::fprintf(err, "doduv: %s\n", escapedForReport(what).c_str());
}

// What the lister makes of line ends other than CR LF: of an LF-only file, zeros; of a
// mixed one, fewer lines than a user sees, a lone LF being a byte like any other to it.
// Empty for CR LF.
std::string lineEndsAsRead(LineEnd e) {
    switch (e) {
        case LineEnd::crLf: return {};
        case LineEnd::lf: return "line ends are LF only; VX reads such a file as zeros; a save writes CR LF";
        case LineEnd::mixed:
            return "line ends are mixed, CR LF and LF alone; VX ends no line at a LF alone, and neither does this "
                   "reading; a save writes CR LF after each value";
    }
    return {};
}

std::string lineEndsSaved(LineEnd e) {
    switch (e) {
        case LineEnd::crLf: return {};
        case LineEnd::lf: return "line ends were LF only; saved with CR LF";
        case LineEnd::mixed:
            return "line ends were mixed, CR LF and LF alone; saved each value as VX read it, with CR LF after it";
    }
    return {};
}

// The file named, else the one the search finds; none found is a failure, never a new file.
std::string fileToRead(const CommandLine& c) {
    if (c.file) return *c.file;
    std::string found = findConfig();
    if (found.empty()) failNoConfigFound();
    return found;
}

// Read for --print, --get, --check and --set --dry-run, which first say when the line
// ends are not CR LF.
LoadedConfig readSayingLineEnds(const std::string& path, std::FILE* err, FileLayer& files) {
    LoadedConfig loaded = loadConfigAt(path, files);
    if (loaded.lineEnd != LineEnd::crLf) report(err, loaded.path + ": " + lineEndsAsRead(loaded.lineEnd));
    return loaded;
}

int getSetting(const CommandLine& c, std::FILE* out, std::FILE* err, FileLayer& files) {
    const SettingField* f = findSettingField(c.name);
    if (!f) {
        report(err, unknownSettingReport(c.name));
        return refusedSetting;
    }
    std::fputs((printValue(readSayingLineEnds(fileToRead(c), err, files).settings, *f) + "\n").c_str(), out);
    return 0;
}

// The default file with the values given, for a --set that finds none: on a read-only
// file system, or wherever it cannot be made, that version goes to a rescue copy.
LoadedConfig loadOrCreate(const Settings& fresh, FileLayer& files, WriteLock& lock) {
    try {
        return loadConfig(files, &lock);
    } catch (const ProgramExit& e) {
        if (!findConfig().empty()) throw;
        // Beside where the default file would have gone: the current directory.
        const std::string copy = writeRescueCopy("", configFileName, formatConfig(fresh), files);
        failProgram(e.code, reportWithClause(e.message, e.code,
                                             copy.empty() ? "; no copy of your changes could be written either"
                                                          : "; your changes are in " + escapedForReport(copy)));
    }
}

// What --diff and --dry-run print of a set: the values changed, and in JSON whether the
// file is written at all, which a rewrite of its line ends alone does too.
void printChanges(const CommandLine& c, std::FILE* out, const Settings& before, const Settings& after, bool written) {
    std::fputs((c.json ? diffJson(before, after, written) : diffLines(before, after)).c_str(), out);
}

// The pairs set in s, all or none: whether they changed it; none when one is refused,
// which is reported.
std::optional<bool> applyPairs(const CommandLine& c, Settings& s, std::FILE* err) {
    const Checked<bool> changed = setSettings(s, c.pairs, c.force ? ValueRange::anyFile : ValueRange::editors);
    if (!changed) {
        report(err, changed.reason());
        return std::nullopt;
    }
    return *changed;
}

int setValues(const CommandLine& c, std::FILE* out, std::FILE* err, FileLayer& files) {
    // Values refused must not leave a new default file behind them.
    std::optional<Settings> fresh;
    if (!c.file && findConfig().empty()) {
        fresh = parseConfig(newFileConfig(), configFileName);
        if (!applyPairs(c, *fresh, err)) return refusedSetting;
    }
    // Held from before the read to the end of the save, so that --set runs at the same moment compose.
    WriteLock lock(files);
    LoadedConfig loaded = c.file  ? loadConfigAt(*c.file, files, &lock)
                          : fresh ? loadOrCreate(*fresh, files, lock)
                                  : loadConfig(files, &lock);
    if (loaded.created)
        report(err, std::string("no ") + configFileName +
                        " in the current directory or along PATH: created one here with the default values");
    const Settings before = loaded.settings;
    const std::optional<bool> changed = applyPairs(c, loaded.settings, err);
    if (!changed) return refusedSetting;
    // Changed or not, a file the lister does not read as its lines is written whole in CR LF.
    const bool rewrite = *changed || loaded.lineEnd != LineEnd::crLf;
    if (rewrite) {
        if (const std::string note = saveConfig(loaded.path, loaded.asRead, loaded.settings, files, &lock);
            !note.empty())
            report(err, note);
        if (loaded.lineEnd != LineEnd::crLf) report(err, loaded.path + ": " + lineEndsSaved(loaded.lineEnd));
    }
    if (c.diff) printChanges(c, out, before, loaded.settings, rewrite || loaded.created);
    return 0;
}

// --set's read and check, and its report as --diff gives it, without a write or the
// writers' lock: the file the search finds, or the default file where --set would make it.
int trySetValues(const CommandLine& c, std::FILE* out, std::FILE* err, FileLayer& files) {
    const std::string found = c.file ? *c.file : findConfig();
    LoadedConfig loaded;
    if (found.empty()) {
        loaded.path = configFileName;
        loaded.settings = parseConfig(newFileConfig(), configFileName);
        loaded.created = true;
    } else {
        loaded = readSayingLineEnds(found, err, files);
    }
    const Settings before = loaded.settings;
    const std::optional<bool> changed = applyPairs(c, loaded.settings, err);
    if (!changed) return refusedSetting;
    const bool rewrite = loaded.created || *changed || loaded.lineEnd != LineEnd::crLf;
    // What stops a save before it writes a byte stops this the same way; a full disk or
    // another writer's lock shows only when saving.
    if (rewrite) {
        const Unwritable why = loaded.created ? whyNoNewFileIn(".") : whyUnwritable(loaded.path);
        if (why != Unwritable::no)
            fileFailure(errnoOf(why), loaded.created ? std::string(".") : loaded.path,
                        loaded.created ? "--set could not create " + std::string(configFileName) + " here"
                                       : "--set could not save it",
                        "; nothing was written");
    }
    if (loaded.created)
        report(err, std::string("no ") + configFileName +
                        " in the current directory or along PATH: --set would create one here with the default "
                        "values; nothing was created");
    printChanges(c, out, before, loaded.settings, rewrite);
    return 0;
}

// The path as the search built it, for a script to read back: a control character in it
// (a line feed in a directory's name) would make it read as something else, so it is refused.
int whichFile(std::FILE* out) {
    const std::string found = findConfig();
    if (found.empty()) failNoConfigFound();
    if (std::any_of(found.begin(), found.end(), [](char ch) { return uint8_t(ch) < 32 || uint8_t(ch) == 127; }))
        failWithCode(pathNotPrintable,
                     found + ": the path holds a control character, which a script would misread; not printed");
    std::fputs((found + "\n").c_str(), out);
    return 0;
}

int checkFile(const CommandLine& c, std::FILE* err, FileLayer& files) {
    // Line ends other than CR LF count as a problem until a save puts CR LF back.
    const LoadedConfig loaded = readSayingLineEnds(fileToRead(c), err, files);
    const std::vector<DomainProblem> problems = checkSettings(loaded.settings);
    for (const DomainProblem& p : problems) report(err, loaded.path + ": " + p.report());
    return problems.empty() && loaded.lineEnd == LineEnd::crLf ? 0 : valuesOutsideDomains;
}

}  // namespace

int runSettingsCommand(const CommandLine& c, std::FILE* out, std::FILE* err, FileLayer& files) {
    try {
        switch (c.mode) {
            case Mode::print: {
                const Settings s = readSayingLineEnds(fileToRead(c), err, files).settings;
                std::fputs((c.json ? settingsJson(s) : printSettings(s)).c_str(), out);
                return 0;
            }
            case Mode::get: return getSetting(c, out, err, files);
            case Mode::set: return c.dryRun ? trySetValues(c, out, err, files) : setValues(c, out, err, files);
            case Mode::check: return checkFile(c, err, files);
            case Mode::which: return whichFile(out);
            case Mode::edit:
            case Mode::completion:
            case Mode::help:
            case Mode::version: break;
        }
        failInternal("not a settings command");
    } catch (const ProgramExit& e) {
        if (!e.message.empty()) std::fprintf(err, "%s\n", e.message.c_str());
        return e.code;
    }
}

}  // namespace doduv
