/*
 * Puts together the text shown after the options in each help page. Paragraphs that several pages
 * need are kept once, as constants or in Lines(), and the footer functions join them in the order
 * they are to be read. ParseInvocation hands the results to CLI11 while it sets up the
 * subcommands, so they are built on every start, whether or not help is asked for.
 */
#include "command_line/help_texts.h"

#include "command_line/setting_keys.h"
#include "lines/line_spec.h"
#include "term_mode/term_keys.h"

namespace zarvane {

namespace {

// A function rather than a constant, since the forms come from kLineForms, which the --line
// option's own description also uses; both then name the same ones.
std::string Lines() {
    return std::string("Lines (--line SPEC): ") + kLineForms +
           ". A listening line without a HOST listens on 127.0.0.1 only; the protocol has no login, so a line open "
           "beyond this machine (listen:0.0.0.0:PORT) lets in whoever connects first unless --allow names who may.\n";
}

// RunOneSide returns the transfer's result code unchanged as the exit status, so these numbers
// must stay in step with those codes. Status 3 is also what the command line and setup checks
// return.
const char kTransferExit[] =
    "Exit status: 0 transfer complete; 1 cancelled here; 2 cancelled by the remote; 4 no file was sent or received (none "
    "was offered or announced); 5 the remote did not answer, went silent, only echoes or speaks ZMODEM; 6 some files were skipped or "
    "refused (all of them included); 10 the line was lost; 11 the line was held "
    "by CTS; 13 too many errors in a row; 3 bad command line or setup.\n";

// The "zarvane: " in front of the closing line is also what the demo searches for in bob's log.
const char kProgress[] =
    "Progress on stderr: a line a second to a file or pipe, drawn over in place on a terminal (fitted to its "
    "width); the rate of the last seconds and the time left are measured on this program's clock, and a line that "
    "stops says \"stalled, N s without data\". Every file is named and its end reported, empty ones too; the "
    "module's terse reports are said in words (their own text stays in the error log). A run ends with one line: "
    "zarvane: OUTCOME: N files sent, M received (exit code S), OUTCOME being the exit status in words below "
    "(\"transfer complete\", \"cancelled here\" ...); a tree's directories are counted apart (4 files and 6 "
    "directories sent).\n";

const char kSignals[] =
    "Signals: the first Ctrl-C, SIGTERM and SIGHUP press Cancel (a partly received file is removed unless "
    "KeepAborted is set, the terminal is restored; 10 s later the program ends regardless); a second Ctrl-C ends at "
    "once.\n";

const char kGeneralOptions[] =
    "General options, before or after the subcommand: --profile DIR, --rate BPS, --com-buffer BYTES, --quiet, "
    "--plain, --screen (see zarvane --help).\n";

}  // namespace

std::string ProgramFooter() {
    return "The general options above may also follow the subcommand; zarvane SUBCOMMAND --help shows its own.\n" +
           Lines() + kProgress + kTransferExit + kSignals;
}

std::string TransferFooter(bool term) {
    std::string text = kGeneralOptions;
    text += "The choices for this run win over the profile's settings and leave its zarvane.INI as it is.\n";
    text += Lines();
    // Send and receive end here; a terminal session gets its keys and its own statuses instead of
    // the progress, exit and signal paragraphs.
    if (!term) return text + kProgress + kTransferExit + kSignals;
    // The signal statuses follow the shell's custom of 128 plus the signal number: SIGINT is 2, so
    // 130; SIGTERM 15, so 143; SIGHUP 1, so 129.
    return text + kTermKeysHelp +
           "Exit status: 0 after Ctrl-A q or when the terminal goes away; 10 the line was lost; 130, 143 or 129 "
           "after SIGINT, SIGTERM or SIGHUP (a transfer under way is cancelled first); 3 the module, the line or the "
           "terminal cannot be used. Each transfer's own result is shown on the terminal.\n";
}

std::string DemoFooter() {
    return "Exit status: 0 when every file arrived identical (the directory is then removed); 1 when one did not; "
           "3 when the demo cannot be set up.\n";
}

std::string SettingsFooter() {
    std::string text =
        "General options, before or after the subcommand: --profile DIR; --plain prints the settings instead of "
        "opening the dialog, --screen opens it even where it would not be.\nKeys (in any case) and the values they "
        "take:";
    const char* separator = " ";
    // Walking the table of saved keys keeps this list complete when a key is added there. The
    // separator is a space for the first key, after "take:", and "; " from then on, so the full
    // stop added after the loop closes the list cleanly.
    for (const zv::SettingsKey& key : zv::kSavedSettingsKeys) {
        text += separator + std::string(key.name) + " " + SettingValuesInWords(key);
        separator = "; ";
    }
    return text +
           ".\nExit status: 0 shown or saved; 1 the dialog was cancelled; 3 an unknown key, a missing or refused "
           "value, or a profile that cannot be used (nothing is written then).\n";
}

}  // namespace zarvane
