/*
 * Turns a colon-separated list of browser commands into one argument list per command, in the same
 * order, with the address filled in.
 */
#include "platform/FileManager.h"

namespace platform {

std::vector<std::vector<std::string>> BrowserCommands(const std::string& browser, const std::string& url) {
  std::vector<std::vector<std::string>> commands;
  std::size_t start = 0;
  while (start <= browser.size()) {
    std::size_t end = browser.find(':', start);
    if (end == std::string::npos) end = browser.size();
    const std::string command = browser.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> words;
    bool placed = false;
    std::string word;
    bool inWord = false;
    // One step past the end reads as a space, so the last word is closed like the others.
    for (std::size_t i = 0; i <= command.size(); ++i) {
      const char c = i < command.size() ? command[i] : ' ';
      if (c == ' ' || c == '\t') {
        if (inWord) words.push_back(word);
        word.clear();
        inWord = false;
        continue;
      }
      inWord = true;
      if (c == '%' && i + 1 < command.size() && command[i + 1] == 's') {
        word += url;  // the address as it is, never split
        placed = true;
        ++i;
      } else if (c == '%' && i + 1 < command.size() && command[i + 1] == '%') {
        word += '%';
        ++i;
      } else {
        word += c;
      }
    }
    if (words.empty()) continue;
    // "a -n:b %s" gives {a, -n, url} and {b, url}; "%%s" stays a literal "%s" and does not count
    // as a place for the address.
    if (!placed) words.push_back(url);
    commands.push_back(std::move(words));
  }
  return commands;
}

}  // namespace platform
