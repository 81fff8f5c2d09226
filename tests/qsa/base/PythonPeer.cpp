#include "PythonPeer.h"

#include <cstdio>
#include <memory>

#include "platform/types/WideString.h"

namespace testpeer {
namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Helpers every script may use, put in front of it.
constexpr const char* kPrelude =
    "import sys, binascii\n"
    "def arg(i):\n"
    "    return binascii.unhexlify(sys.argv[i + 1]).decode('utf-8', 'surrogatepass')\n"
    "def out(text):\n"
    "    print(binascii.hexlify(text.encode('utf-8', 'surrogatepass')).decode())\n"
    "count = len(sys.argv) - 1\n";

struct PipeCloser {
  void operator()(FILE* pipe) const { pclose(pipe); }
};

}  // namespace

std::optional<std::vector<std::u16string>> RunPython(const std::string& script,
                                                     const std::vector<std::u16string>& texts) {
  std::string command = "python3 -c \"import binascii;exec(binascii.unhexlify('" + Hex(kPrelude + script) + "'))\"";
  for (const auto& text : texts) command += " " + (text.empty() ? std::string("''") : Hex(Utf16ToUtf8(text)));
  command += " 2>/dev/null";
  std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (pipe == nullptr) return std::nullopt;
  std::vector<std::u16string> answers;
  std::string line;
  for (int c = fgetc(pipe.get()); c != EOF; c = fgetc(pipe.get())) {
    if (c == '\n') {
      answers.push_back(Utf8ToUtf16(Unhex(line)));
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (pclose(pipe.release()) != 0) return std::nullopt;
  return answers;
}

}  // namespace testpeer
