#pragma once
// The window program's command line.
//
// The only switch is "debug", written with a leading '/' or '-' in any case ("/debug",
// "-DEBUG"; "--debug" too, as Linux programs spell their switches). Every other argument has no
// effect. --help and --version are answered before the program starts at all.
#include <string>
#include <vector>

namespace app {

class CScannerCommandLineInfo {
 public:
  // One parameter as the parser hands it over: its text without the switch mark, whether it was
  // given as a switch, whether it is the last one.
  void ParseParam(const std::wstring& param, bool isSwitch, bool isLast);

  bool m_bDebug = false;
};

// Hands every argument (argv[1] on) to `info`, switches with their mark ('/', '-' or "--")
// taken off.
void ParseCommandLine(const std::vector<std::wstring>& args, CScannerCommandLineInfo& info);

enum class EarlyAnswer { None, Help, Version };
// --help (or -h) and --version, looked for before anything else runs.
EarlyAnswer FindEarlyAnswer(const std::vector<std::wstring>& args);

// The texts printed for them.
std::string HelpText();
std::string VersionText();

}  // namespace app
