// Each script finds the mode among the words before the cursor (a mode option's name
// without its dashes, none before one, ended after "--"), then offers what goes there.
// Everything it offers is written out from the tables here, so a new option or setting
// row reaches every shell without a change to this file.
#include "commands/completion.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "commands/command_line.h"
#include "settings/setting_fields.h"
#include "settings/setting_table.h"
#include "settings/value_domains.h"

namespace doduv {

namespace {

// Declared before they are defined because the table below holds their addresses, while each
// writer reads that table again through shellNames().
std::string bashScript();
std::string zshScript();
std::string fishScript();

// The one list of shells: --completion takes these names, and each script offers them.
struct ShellScript {
    std::string_view shell;
    std::string (*write)();
};
// One row adds a shell everywhere: hasCompletionScript() and completionScript() search these rows,
// and shellNames() offers them in this order.
constexpr ShellScript shellScripts[] = {{"bash", bashScript}, {"zsh", zshScript}, {"fish", fishScript}};

// Changes only the bytes A to Z, whatever the locale. The scripts lower the typed name before
// matching it, so a pattern left with a capital would never match.
std::string lowerCased(std::string_view s) {
    std::string out;
    for (const char c : s) out += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    return out;
}

// The separator goes in only once something has been written, so an empty list gives an empty
// string and one word comes out bare.
std::string joined(const std::vector<std::string>& words, std::string_view between = " ") {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : std::string(between)) + w;
    return out;
}

// In single quotes for sh and zsh, where a quote is closed, escaped and opened again.
std::string shQuoted(std::string_view s) {
    // For example, it's becomes 'it'\''s': the string is closed, a bare escaped quote follows, and
    // a new string opens.
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// In single quotes for fish, where a backslash escapes a quote and itself.
std::string fishQuoted(std::string_view s) {
    std::string out = "'";
    for (const char c : s) {
        // The backslash has to be doubled too, or one standing before a quote or at the end of the
        // text would escape what comes after it.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// What --help says an option does, to its first ';', on one line.
std::string summary(const Option& o) {
    std::string text = o.help;
    // Line breaks go first, as a summary may run over several help lines before its ';'. Without a
    // ';', find() gives npos and substr() keeps the whole text.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.substr(0, text.find(';'));
}

// The short form comes first when the row has one. The mode arms of all three scripts are built
// from this, so either spelling is recognised on the line.
std::vector<std::string> spellings(const Option& o) {
    std::vector<std::string> out;
    if (o.shortName) out.emplace_back(o.shortName);
    out.emplace_back(o.longName);
    return out;
}

// Recognises the "--" row by what it lacks, so any other row in the table must set a mode or a
// flag; one with neither would be handled as "--".
bool endsOptions(const Option& o) { return !o.mode && !o.flag; }

// The name a script gives the mode an option sets: "print" for --print.
std::string stateName(const Option& o) { return std::string(o.longName).substr(2); }

struct ModeState {
    std::string name;
    // Pointers to the rows of the option table itself, not copies, so the table has to outlive
    // them.
    std::vector<const Option*> offered;  // the options that go with it
};

// The states a mode option leads to, each with the qualifiers of its mode and "--" where
// a FILE may follow; before any mode, every option is offered.
std::vector<ModeState> modeStates() {
    std::vector<ModeState> states;
    for (const Option& m : commandLineOptions()) {
        if (!m.mode) continue;
        ModeState state{stateName(m), {}};
        // A qualifier is offered when its goesWith holds the mode's bit. Mode::print is 1 and
        // Mode::set is 3, so their bits are 2 and 8, and a goesWith of 10 fits both and no other
        // mode.
        for (const Option& o : commandLineOptions())
            if ((o.flag && (o.goesWith & modeBit(*m.mode))) || (endsOptions(o) && takesFile(*m.mode)))
                state.offered.push_back(&o);
        states.push_back(state);
    }
    return states;
}

// Joined into a case pattern that ends file completion, or into a fish word list. At least one
// such mode must exist, as bash cannot parse a case arm without a pattern.
std::vector<std::string> statesWithoutFiles() {
    std::vector<std::string> out;
    for (const Option& m : commandLineOptions())
        if (m.mode && !takesFile(*m.mode)) out.push_back(stateName(m));
    return out;
}

// Gives the first row with that argument kind, or null. The script writers test for null and then
// leave out the part that depends on the option.
const Option* optionWith(OptionArgument a) {
    for (const Option& o : commandLineOptions())
        if (o.argument == a) return &o;
    return nullptr;
}

// The options the next word belongs to: --get's NAME, --completion's SHELL.
std::vector<std::string> optionsWithArguments() {
    // The pairs option is not listed, because its operands may stand anywhere after it; the fish
    // script tests for those by mode and by the '=' in the word.
    std::vector<std::string> out;
    for (const Option& o : commandLineOptions())
        if (o.argument == OptionArgument::settingName || o.argument == OptionArgument::shellName)
            out.emplace_back(o.longName);
    return out;
}

// The names are joined with blanks, and zsh and fish get them unquoted, so a setting name must
// hold no blank and no character special to those shells.
std::vector<std::string> settingNames() {
    std::vector<std::string> out;
    for (const SettingField& f : settingFields()) out.push_back(f.name);
    return out;
}

std::vector<std::string> shellNames() {
    std::vector<std::string> out;
    for (const ShellScript& s : shellScripts) out.emplace_back(s.shell);
    return out;
}

std::vector<std::string> valuesOf(const SettingRow& r) {
    std::vector<std::string> out;
    switch (r.kind) {
        case SettingKind::screenColor:
        case SettingKind::extColor:
            // Both ends are included, so blue and white are offered as well as the names between
            // them.
            for (size_t c = blue; c <= white; ++c) out.emplace_back(colorNames[c]);
            // An extColor takes the plain names and then each again with "blink-" before it, so
            // its list differs from a screenColor's and the two never share a group.
            if (r.kind == SettingKind::extColor)
                for (size_t c = blue; c <= white; ++c) out.push_back("blink-" + std::string(colorNames[c]));
            break;
        case SettingKind::flag: out = {"yes", "no"}; break;
        case SettingKind::character:
            // Each character of choices becomes a word of its own; a row with no choices gives an
            // empty list and so gets no value completion.
            for (const char c : r.choices) out.emplace_back(1, c);
            break;
        // Nothing can be listed for these kinds; the empty result makes valueGroups() drop the
        // row.
        case SettingKind::number:
        case SettingKind::extText: break;
    }
    return out;
}

// The settings with the same values to offer, by their names in lower case as glob
// patterns ("extcolors.*.color"); those with none to offer are left out.
struct ValueGroup {
    std::vector<std::string> patterns, values;
};

std::vector<ValueGroup> valueGroups() {
    std::vector<ValueGroup> groups;
    auto add = [&](std::string pattern, const SettingRow& r) {
        const std::vector<std::string> values = valuesOf(r);
        if (values.empty()) return;
        // Lists are compared whole, order included. Two flags both give yes and no, so their names
        // end up as two patterns of one case arm.
        const auto same =
            std::find_if(groups.begin(), groups.end(), [&](const ValueGroup& g) { return g.values == values; });
        if (same != groups.end())
            same->patterns.push_back(std::move(pattern));
        else
            groups.push_back({{std::move(pattern)}, values});
    };
    for (const SettingRow& r : settingRows) add(lowerCased(r.name), r);
    // The '*' stands for the middle part of an entry's name, so one pattern per column covers
    // every entry, whatever it is called.
    for (const SettingRow& r : entryRows) add(lowerCased(entryTableName) + ".*." + lowerCased(r.name), r);
    return groups;
}

std::string header(std::string_view shell) {
    const std::string name(shell);
    return "# " + name + " completion for doduv, written by \"doduv --completion " + name +
           "\" from the program's\n# own tables of options and settings: remake it rather than edit it.\n";
}

std::string bashScript() {
    std::string s = header("bash");
    s += "\n_doduv()\n{\n";
    // The "-n =" keeps NAME=VALUE together as one word. In the fallback, a trailing blank adds an
    // empty word: "doduv --get " gives three words, so cword is 2, cur is empty and prev is --get.
    s += "    local cur prev words cword\n"
         "    if declare -F _init_completion >/dev/null; then\n"
         "        _init_completion -n = || return\n"
         "    else\n"
         "        # Sourced without bash-completion: the words as typed, split at blanks alone.\n"
         "        local line=${COMP_LINE:0:COMP_POINT}\n"
         "        read -ra words <<<\"$line\"\n"
         "        [[ -z $line || $line == *[[:space:]] ]] && words+=(\"\")\n"
         "        cword=$((${#words[@]} - 1))\n"
         "        cur=${words[cword]}\n"
         "        prev=${words[cword - 1]}\n"
         "    fi\n\n";
    s += "    local names=" + shQuoted(joined(settingNames())) + "\n";
    // The loop starts after the program name and stops before the word being typed. A later mode
    // option replaces an earlier one, and "--" ends the search with the mode found so far.
    s += "    local mode= ended= i n v\n"
         "    for ((i = 1; i < cword; i++)); do\n"
         "        case ${words[i]} in\n"
         "            --) ended=1 && break ;;\n";
    for (const Option& o : commandLineOptions())
        if (o.mode) s += "            " + joined(spellings(o), " | ") + ") mode=" + stateName(o) + " ;;\n";
    // Once ended is set, this whole block is passed over, so after "--" neither options, names nor
    // values are offered, only files where the mode takes one.
    s += "        esac\n"
         "    done\n\n"
         "    if [[ ! $ended ]]; then\n"
         "        case $prev in\n";
    // A loop rather than compgen -W, because compgen compares case exactly; here both sides are
    // lowered, and the name is offered as the table spells it.
    if (const Option* o = optionWith(OptionArgument::settingName))
        s += std::string("            ") + o->longName +
             ")\n"
             "                for n in $names; do [[ ${n,,} == \"${cur,,}\"* ]] && COMPREPLY+=(\"$n\"); done\n"
             "                return\n"
             "                ;;\n";
    if (const Option* o = optionWith(OptionArgument::shellName))
        s += std::string("            ") + o->longName + ")\n                COMPREPLY=($(compgen -W " +
             shQuoted(joined(shellNames())) + " -- \"$cur\"))\n                return\n                ;;\n";
    s += "        esac\n"
         "        if [[ $cur == -* ]]; then\n"
         "            local options=\n"
         "            case $mode in\n";
    // Before a mode, short and long spellings are both listed; after one, the arms below list long
    // names only.
    std::vector<std::string> every;
    for (const Option& o : commandLineOptions())
        for (const std::string& w : spellings(o)) every.push_back(w);
    s += "                '') options=" + shQuoted(joined(every)) + " ;;\n";
    for (const ModeState& m : modeStates()) {
        // With no arm for such a mode, options stays empty and nothing is offered for a word
        // starting with '-'.
        if (m.offered.empty()) continue;
        std::vector<std::string> words;
        for (const Option* o : m.offered) words.emplace_back(o->longName);
        s += "                " + m.name + ") options=" + shQuoted(joined(words)) + " ;;\n";
    }
    // Returns even without a match, so a word that starts with '-' never reaches the file
    // completion at the end.
    s += "            esac\n"
         "            COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "            return\n"
         "        fi\n";
    if (const Option* o = optionWith(OptionArgument::pairs)) {
        // The word is cut at its first '=', so a value may hold another. A name that fits no arm
        // leaves values empty and, as this branch returns, no file is offered in its place.
        s += "        if [[ $mode == " + stateName(*o) +
             " ]]; then\n"
             "            if [[ $cur == *=* ]]; then\n"
             "                local name=${cur%%=*} value=${cur#*=} values=\n"
             "                case ${name,,} in\n";
        for (const ValueGroup& g : valueGroups())
            s +=
                "                    " + joined(g.patterns, " | ") + ") values=" + shQuoted(joined(g.values)) + " ;;\n";
        // With "NAME=Y" typed for a flag, "yes" matches and COMPREPLY gets "NAME=yes", cut to
        // "yes" when '=' breaks words. A word without '=' gets names ending in '=', with no blank
        // added so that the value can follow; it does not return, so files are offered too, as
        // --set also takes a FILE.
        s +=
            "                esac\n"
            "                for v in $values; do\n"
            "                    [[ ${v,,} == \"${value,,}\"* ]] && COMPREPLY+=(\"$name=$v\")\n"
            "                done\n"
            "                # Where '=' breaks words, as it does by default, readline replaces only what follows it.\n"
            "                [[ $COMP_WORDBREAKS == *=* ]] && COMPREPLY=(\"${COMPREPLY[@]#*=}\")\n"
            "                return\n"
            "            fi\n"
            "            for n in $names; do [[ ${n,,} == \"${cur,,}\"* ]] && COMPREPLY+=(\"$n=\"); done\n"
            "            ((${#COMPREPLY[@]})) && compopt -o nospace 2>/dev/null\n"
            "        fi\n";
    }
    // Reached after "--", or when nothing above has returned. The modes that take no FILE stop
    // here; without _filedir, compgen -f lists the files itself.
    s += "    fi\n\n"
         "    case $mode in\n"
         "        " +
         joined(statesWithoutFiles(), " | ") +
         ") return ;;\n"
         "    esac\n"
         "    if declare -F _filedir >/dev/null; then\n"
         "        _filedir\n"
         "    else\n"
         "        compopt -o filenames 2>/dev/null\n"
         "        COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
         "    fi\n"
         "} &&\n"
         "    complete -F _doduv doduv\n";
    return s;
}

std::string zshScript() {
    // The #compdef line has to be the first of the file, as compinit looks there for it, so the
    // header comes after it.
    std::string s = "#compdef doduv\n" + header("zsh");
    // Starts at 2, where bash starts at 1: zsh counts words from 1, and the first is the command
    // itself.
    s += "\n_doduv() {\n"
         "  local mode= ended= i\n"
         "  for (( i = 2; i < CURRENT; i++ )); do\n"
         "    case ${words[i]} in\n"
         "      (--) ended=1; break ;;\n";
    for (const Option& o : commandLineOptions())
        if (o.mode) s += "      (" + joined(spellings(o), "|") + ") mode=" + stateName(o) + " ;;\n";
    // anyCase holds a compadd matcher that lets a letter match its other case, which does the work
    // of the lowering loops in the bash script.
    s += "    esac\n"
         "  done\n"
         "  local -a names=(" +
         joined(settingNames()) +
         ")\n"
         "  local -a anyCase=(-M 'm:{a-zA-Z}={A-Za-z}')\n\n"
         "  if [[ -z $ended ]]; then\n"
         "    case ${words[CURRENT-1]} in\n";
    if (const Option* o = optionWith(OptionArgument::settingName))
        s += std::string("      (") + o->longName + ") compadd \"${anyCase[@]}\" -a names; return ;;\n";
    if (const Option* o = optionWith(OptionArgument::shellName))
        s += std::string("      (") + o->longName + ") compadd " + joined(shellNames()) + "; return ;;\n";
    s += "    esac\n"
         "    if [[ $PREFIX == -* ]]; then\n"
         "      local -a options\n"
         "      case $mode in\n";
    // Gives one "word:description" entry per spelling, the form _describe reads. Each is quoted
    // whole, so the blanks in a summary do not split it into several array elements.
    auto described = [](const Option& o) {
        std::vector<std::string> out;
        for (const std::string& w : spellings(o)) out.push_back(shQuoted(w + ":" + summary(o)));
        return joined(out);
    };
    std::vector<std::string> every;
    for (const Option& o : commandLineOptions()) every.push_back(described(o));
    s += "        ('') options=(\n          " + joined(every, "\n          ") + "\n        ) ;;\n";
    for (const ModeState& m : modeStates()) {
        // A mode passed over here falls to the "(*) return 1" arm, so _describe is not called with
        // an empty list.
        if (m.offered.empty()) continue;
        std::vector<std::string> words;
        for (const Option* o : m.offered) words.push_back(described(*o));
        s += "        (" + m.name + ") options=(" + joined(words) + ") ;;\n";
    }
    s += "        (*) return 1 ;;\n"
         "      esac\n"
         "      _describe -t options option options\n"
         "      return\n"
         "    fi\n";
    if (const Option* o = optionWith(OptionArgument::pairs)) {
        s += "    if [[ $mode == " + stateName(*o) +
             " ]]; then\n"
             "      if [[ $PREFIX == *=* ]]; then\n"
             "        local -a values\n"
             "        case ${(L)PREFIX%%=*} in\n";
        for (const ValueGroup& g : valueGroups())
            s += "          (" + joined(g.patterns, "|") + ") values=(" + joined(g.values) + ") ;;\n";
        // compset moves "NAME=" out of PREFIX so that the values are matched against what follows
        // it. It must come after the case above, which still needs the name in PREFIX. For a bare
        // name, "-S =" adds the '=' and control goes on to _files.
        s += "        esac\n"
             "        compset -P '*='\n"
             "        compadd \"${anyCase[@]}\" -a values\n"
             "        return\n"
             "      fi\n"
             "      compadd \"${anyCase[@]}\" -S = -a names\n"
             "    fi\n";
    }
    // The last line calls the function because zsh autoloads the file as the body of _doduv: the
    // first call only defines the real function and then has to run it.
    s += "  fi\n\n"
         "  case $mode in\n"
         "    (" +
         joined(statesWithoutFiles(), "|") +
         ") return 1 ;;\n"
         "  esac\n"
         "  _files\n"
         "}\n\n"
         "_doduv \"$@\"\n";
    return s;
}

std::string fishScript() {
    std::string s = header("fish");
    // The mode is handed back as printed text, for callers to capture. The -opc words stop before
    // the one being typed, and dropping words[1] removes the command name.
    s += "\n# The mode the words before the cursor give: none before one, ended after \"--\".\n"
         "function __doduv_mode\n"
         "    set -l mode none\n"
         "    set -l words (commandline -opc)\n"
         "    set -e words[1]\n"
         "    for word in $words\n"
         "        switch $word\n"
         "            case --\n"
         "                echo ended\n"
         "                return\n";
    // Fish takes several patterns in one case separated by blanks, so the default separator of
    // joined() is right here.
    for (const Option& o : commandLineOptions())
        if (o.mode)
            s += "            case " + joined(spellings(o)) + "\n                set mode " + stateName(o) + "\n";
    s += "        end\n"
         "    end\n"
         "    echo $mode\n"
         "end\n\n"
         "# Whether the option goes with the mode already on the line.\n"
         "function __doduv_offers\n"
         "    switch (__doduv_mode)\n"
         "        case none\n"
         "            return 0\n";
    for (const ModeState& m : modeStates()) {
        std::vector<std::string> words;
        // "--" is left out because the loop at the end registers no completion for it, so nothing
        // would ever ask about it.
        for (const Option* o : m.offered)
            if (!endsOptions(*o)) words.emplace_back(o->longName);
        // A mode without qualifiers gets no arm and falls to "return 1", as does "ended"; so after
        // "--" no option is offered.
        if (words.empty()) continue;
        // The bare return passes on the status of contains, which is the answer the condition
        // wants.
        s +=
            "        case " + m.name + "\n            contains -- $argv[1] " + joined(words) + "\n            return\n";
    }
    s += "    end\n"
         "    return 1\n"
         "end\n\n"
         "# Whether the word before the cursor is one of these.\n"
         "function __doduv_after\n"
         "    set -l words (commandline -opc)\n"
         "    contains -- $words[-1] $argv\n"
         "end\n\n"
         "# No file where no FILE goes: an option's argument, a value after NAME=.\n"
         "function __doduv_no_files\n"
         "    set -l mode (__doduv_mode)\n"
         "    set -l token (commandline -ct)\n"
         "    contains -- $mode " +
         joined(statesWithoutFiles()) + "\n" + "    or __doduv_after " + joined(optionsWithArguments()) + "\n";
    // The begin block makes one condition of the two tests; without it, the string match would
    // also be applied to the results of the lines before.
    if (const Option* o = optionWith(OptionArgument::pairs))
        s += "    or begin\n"
             "        test $mode = " +
             stateName(*o) +
             "\n"
             "        and string match -q -- '*=*' \"$token\"\n"
             "    end\n";
    s += "end\n\n"
         "function __doduv_names\n"
         "    printf '%s\\n' " +
         joined(settingNames()) + "\nend\n\n";
    if (optionWith(OptionArgument::pairs)) {
        // Prints one candidate per line, as fish reads them. Each value is printed with the name
        // as typed in front, since fish compares a candidate with the whole word; a name that fits
        // no case prints nothing.
        s += "# NAME= for each setting, or after NAME= the setting's values.\n"
             "function __doduv_pairs\n"
             "    set -l token (commandline -ct)\n"
             "    if not string match -q -- '*=*' \"$token\"\n"
             "        printf '%s=\\n' (__doduv_names)\n"
             "        return\n"
             "    end\n"
             "    set -l name (string split -m 1 = -- \"$token\")[1]\n"
             "    set -l values\n"
             "    switch (string lower -- $name)\n";
        for (const ValueGroup& g : valueGroups()) {
            std::vector<std::string> patterns;
            // Quoted so that fish does not expand the '*' into file names; switch still treats a
            // quoted '*' as a wildcard.
            for (const std::string& p : g.patterns) patterns.push_back(fishQuoted(p));
            s += "        case " + joined(patterns) + "\n            set values " + joined(g.values) + "\n";
        }
        s += "    end\n"
             "    for value in $values\n"
             "        echo $name=$value\n"
             "    end\n"
             "end\n\n";
    }
    // Fish offers files by default, so they are turned off only while this condition holds.
    s += "complete -c doduv -n __doduv_no_files -f\n";
    for (const Option& o : commandLineOptions()) {
        // "--" has no name left after its dashes to give to -l.
        if (endsOptions(o)) continue;
        // The condition is quoted as one word, because -n takes a whole command as a single
        // argument.
        std::string line = "complete -c doduv -n " + fishQuoted("__doduv_offers " + std::string(o.longName));
        // The -s and -l options want names without dashes, so one character is skipped here and
        // two for the long name.
        if (o.shortName) line += " -s " + std::string(o.shortName + 1);
        line += " -l " + std::string(o.longName + 2);
        s += line + " -d " + fishQuoted(summary(o)) + "\n";
        // Apart from the option, as once it is on the line its mode no longer offers it.
        const std::string after = "complete -c doduv -n " + fishQuoted("__doduv_after " + std::string(o.longName));
        // In single quotes, so that fish runs the function when completing and not once when the
        // script is loaded.
        if (o.argument == OptionArgument::settingName) s += after + " -a '(__doduv_names)'\n";
        if (o.argument == OptionArgument::shellName) s += after + " -a " + fishQuoted(joined(shellNames())) + "\n";
    }
    // Applies to every word while the mode is the pairs option's own; __doduv_pairs then decides
    // between names and values. After "--" the mode is "ended", so no pairs are offered.
    if (const Option* o = optionWith(OptionArgument::pairs))
        s += "complete -c doduv -n " + fishQuoted("test (__doduv_mode) = " + stateName(*o)) + " -a '(__doduv_pairs)'\n";
    return s;
}

}  // namespace

bool hasCompletionScript(std::string_view shell) {
    // The comparison is exact: "bash" is found, "Bash" is not.
    return std::any_of(std::begin(shellScripts), std::end(shellScripts),
                       [&](const ShellScript& s) { return s.shell == shell; });
}

std::optional<std::string> completionScript(std::string_view shell) {
    // The script is built on each call, and only for the row that matches; the other writers do
    // not run.
    for (const ShellScript& s : shellScripts)
        if (s.shell == shell) return s.write();
    return std::nullopt;
}

}  // namespace doduv
