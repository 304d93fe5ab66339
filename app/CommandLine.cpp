/*
 * Turns the argument list into a debug flag and, separately, into an early answer that main prints
 * before exiting. ParseCommandLine strips switch marks and feeds each argument to ParseParam;
 * FindEarlyAnswer reads the raw arguments and shares no state with it.
 */
#include "app/CommandLine.h"

#include "platform/CaseFold.h"
#include "res/Settings.h"

namespace app {

void CScannerCommandLineInfo::ParseParam(const std::wstring& param, bool isSwitch, bool) {
  if (isSwitch && platform::EqualNoCase(param, L"debug")) m_bDebug = true;
}

void ParseCommandLine(const std::vector<std::wstring>& args, CScannerCommandLineInfo& info) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::wstring text = args[i];
    bool isSwitch = false;
    if (!text.empty() && (text[0] == L'/' || text[0] == L'-')) {
      isSwitch = true;
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test: "--debug" loses two characters, "/debug" one. A lone "-" becomes an empty switch,
      // which sets nothing.
      text.erase(0, text.rfind(L"--", 0) == 0 ? 2 : 1);
    }
    info.ParseParam(text, isSwitch, i + 1 == args.size());
  }
}

EarlyAnswer FindEarlyAnswer(const std::vector<std::wstring>& args) {
  for (const std::wstring& arg : args) {
    // Exact, case-sensitive match on the unstripped text; the first hit wins, so "--version -h"
    // answers Version.
    if (arg == L"--help" || arg == L"-h") return EarlyAnswer::Help;
    if (arg == L"--version") return EarlyAnswer::Version;
  }
  return EarlyAnswer::None;
}

std::string HelpText() {
  return "Usage: quorvex [/debug]\n"
         "\n"
         "Finds your Documents, Images, Music and Video on every fixed drive and shows how many\n"
         "there are and how much room they take, per category and in all.\n"
         "\n"
         "  /debug, -debug, --debug  write the diagnostic log and the category list files into\n"
         "                           the temporary folder's Quorvex folder\n"
         "  -h, --help               show this help\n"
         "  --version                show the version\n"
         "\n"
         "Without a display, use quorvex-scan, the same scanner without a window.\n";
}

std::string VersionText() { return std::string("quorvex ") + QUORVEX_VERSION_TEXT + "\n"; }

}  // namespace app
