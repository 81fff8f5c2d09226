// Python's ntpath as a peer for Windows path rules: evaluates one Python expression over a table of rows in a single
// python3 run and hands back one answer per row. Rows and answers are UTF-8; fields are separated by U+001F.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/types/WideString.h"

namespace ntpath_peer {

inline bool Available() { return std::system("python3 -c 'import ntpath' >/dev/null 2>&1") == 0; }

inline std::string Narrow(std::u16string_view text) { return Utf16ToUtf8(text); }
inline std::u16string Wide(std::string_view text) { return Utf8ToUtf16(text); }

// The expression sees the row's fields as the list `a` and returns a string or a tuple of strings.
inline std::vector<std::string> Map(const std::string& expression, const std::vector<std::vector<std::string>>& rows) {
  char folder[] = "/tmp/ntpath-peer-XXXXXX";
  if (!mkdtemp(folder)) {
    return {};
  }
  const std::string script = std::string(folder) + "/peer.py";
  const std::string data = std::string(folder) + "/rows.txt";
  {
    std::ofstream out(script);
    out << "import ntpath, fnmatch, sys\n"
           "sys.stdout.reconfigure(encoding='utf-8')\n"
           "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
           "    a = line.split('\\x1f')\n"
           "    r = "
        << expression
        << "\n"
           "    print(r if isinstance(r, str) else '\\x1f'.join(r))\n";
    std::ofstream rowsOut(data);
    for (const std::vector<std::string>& row : rows) {
      for (size_t i = 0; i < row.size(); ++i) {
        rowsOut << (i ? "\x1f" : "") << row[i];
      }
      rowsOut << '\n';
    }
  }
  std::vector<std::string> answers;
  const std::string command = "python3 " + script + " " + data;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
      if (c == '\n') {
        answers.push_back(line);
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    pclose(pipe);
  }
  std::remove(script.c_str());
  std::remove(data.c_str());
  rmdir(folder);
  return answers;
}

}  // namespace ntpath_peer
