/*
 * Sorts the command line into a command, its operands and named values, and gives the commands
 * checked access to them. ParseOptions checks only option names and that a value follows; the
 * number of operands and the form of numbers are settled later, when a command calls Operand,
 * NoMoreOperands or Number. Bad input ends in std::invalid_argument. Number and NumberOr both go
 * through ParseNumber, so they share one syntax and range.
 */
#include "HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace qsahost {

namespace {

// Option names that take one value, without the leading dashes. A valued option missing here is
// refused as unknown. --answer is handled apart because it may be repeated and its values must
// stay in order, while values holds one entry per name.
const std::set<std::string> kValueOptions = {"service", "user",    "password-file", "language", "album",
                                             "folder",  "description", "to",         "from",     "quality",
                                             "flags",   "albums"};

}  // namespace

std::optional<std::string> HostOptions::Value(const std::string& name) const {
  const auto found = values.find(name);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

// Tests the size first, since indexing past the end is undefined. The reference points into
// operands, so it is good only while this object lives and the list is unchanged.
const std::string& HostOptions::Operand(size_t index, const char* what) const {
  if (operands.size() <= index) throw std::invalid_argument(command + " needs " + what);
  return operands[index];
}

void HostOptions::NoMoreOperands(size_t count) const {
  // The first surplus word is named: with count 1 and the operands 7 and 8, the message names 8.
  if (operands.size() > count) throw std::invalid_argument("unexpected operand " + operands[count]);
}

DWORD HostOptions::Number(const std::string& name) const {
  const auto value = Value(name);
  if (!value) throw std::invalid_argument(command + " needs --" + name);
  return ParseNumber(*value, "--" + name);
}

// The fallback stands in only for an absent option; one that is present but malformed still throws
// from Number.
DWORD HostOptions::NumberOr(const std::string& name, DWORD fallback) const {
  return Value(name) ? Number(name) : fallback;
}

DWORD ParseNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  // strtoull reports overflow through errno and does not clear it on success, so an older error
  // would look like a failure here.
  errno = 0;
  // Base 0 lets the prefix choose the base: 0x10 gives 16, 10 gives 10, and a leading zero means
  // octal, so 010 gives 8 and 09 is refused at the 9.
  const unsigned long long number = std::strtoull(text.c_str(), &end, 0);
  // strtoull itself turns empty text into 0, wraps a negative number into a large unsigned one and
  // merely stops at the letters of 12ab, so each needs its own test. The upper bound keeps the
  // cast from dropping bits: 0xFFFFFFFF passes, 0x100000000 does not.
  if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || number > 0xFFFFFFFFull) {
    throw std::invalid_argument(what + " is not a number: " + text);
  }
  return static_cast<DWORD>(number);
}

// For example, move 7 --from 0 --to 12 gives the command move, the operand 7 and the values from=0
// and to=12. Options may stand before, between or after the operands.
HostOptions ParseOptions(int argc, char** argv) {
  HostOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // The exact words are tested before the general -- branch, which would refuse them because
    // they are not in kValueOptions.
    if (word == "--help" || word == "-h") {
      options.help = true;
    } else if (word == "--with-contents") {
      options.withContents = true;
    } else if (word == "--tls") {
      options.tls = true;
    } else if (word == "--answer") {
      if (i + 1 == argc) throw std::invalid_argument(word + " needs a value");
      options.answers.push_back(argv[++i]);
    } else if (word.rfind("--", 0) == 0) {
      const std::string name = word.substr(2);
      if (kValueOptions.count(name) == 0) throw std::invalid_argument("unknown option " + word);
      if (i + 1 == argc) throw std::invalid_argument(word + " needs a value");
      // The next word is taken as it is, even when it begins with dashes, and the increment keeps
      // the loop from reading it again. A repeated option overwrites its earlier value.
      options.values[name] = argv[++i];
    } else if (options.command.empty()) {
      options.command = word;
    } else {
      options.operands.push_back(word);
    }
  }
  return options;
}

const char* HelpText() {
  // In this raw string, line breaks and quotes print as typed; a closing parenthesis directly
  // followed by a double quote would end it.
  return R"(usage: qsa-host COMMAND [OPERANDS] [OPTIONS]

Drives the online-services component (liborvekqsa.so) from the command line. Every album command logs in, does
its work and logs out again.

Commands:
  demo                          log in, create a folder and an album, upload the sample pictures, list the tree,
                                download one picture back, compare it with the sample and log out
  login                         log in and out; shows that the account and the service answer
  logout                        the same as login: every command ends with a log-out
  tree                          list folders, albums and media with their ids
  create-folder NAME            create a folder [--description TEXT]; prints its id
  create-album NAME --folder ID create an album of pictures in a folder [--description TEXT]; prints its id
  upload FILE... --album ID     upload files into an album; prints each media id
  download MEDIA --album ID     download a media item [--to DIR] (default: the current folder)
                                [--quality N] (1 thumbnail, 2 web, 3 print, 4 preview, other: the original)
  move MEDIA --from ID --to ID  move a media item between albums (--from 0: the archive)
  delete media|album|folder ID  delete an item [--with-contents: an album's media, a folder's albums]
  limits                        show used and allowed storage and traffic
  services                      list the component's services (start actions)
  log stream                    write the component's log to standard output
  log save FILE                 save the component's log to FILE
  log set FILE                  let the component keep its log in FILE
  run ACTION [--flags N]        run a start action (0 default, 1 print service, 2 show services, 3 update
                                services, 4 quimbrel, 5 auto setting) with run flags N
  run 0 [--albums DIR]          the album pages: the component engages the service with the albums of DIR
                                (default: the sample albums in host/samples/albums), runs the page's commands and
                                uploads each file, one line "upload ALBUM/FILE: N bytes" each, then prints
                                "action 0 done"; --flags 0x200000 uploads as multipart files instead of streams

Options:
  --service URL         the album service's address for the album commands and run; without it qsa-host starts
                        build/localservice/localservice on 127.0.0.1 with a data folder of its own below
                        $ORVEK_ROOT, the account given by --user and the password, and stops it at the end
  --user NAME           the login name (default: demo)
  --password-file FILE  read the password from the first line of FILE; otherwise from $QSA_PASSWORD; without
                        either, a local service gets a fresh random password
  --language LCID       the language the host asks for (default: 0x0409)
  --albums DIR          offer the albums of DIR to the component: each sub-folder an album, its pictures, videos
                        and music the album's files (run 0 without it: the sample albums)
  --answer BUTTON       the button to press on the next message box of the component: ok, cancel, abort, retry,
                        ignore, yes, no, close, help, tryagain, continue or its number (1 to 11); repeat it for
                        later boxes, in order. A box without an answer left, or whose answer is none of its
                        buttons, gets its default button. Each box is one line on standard error:
                        "box: CAPTION: TEXT -> BUTTON"
  --tls                 serve the local service over https with a certificate made for it in its data folder;
                        the component trusts that certificate (through $ORVEK_CA_FILE)
  --help                this text

qsa-host hands the component its own settings file, $ORVEK_ROOT/qsa-host/qsa-host.ini, whose section
[orvekqsa-overrides] (lines SECTION*KEY=VALUE) comes before the component's other settings. Each command that
uses a service sets there the connectivity check's address (Internet_Settings*ping_url) to the service's server
and, for an https service, the service directory's start address (userdata*starturl), and for run 0 the album
pages' start address (qsa*starturl); other lines are kept.

Progress is a bar with rate and time left on a terminal, plain lines otherwise. Ctrl-C asks the component to
abort. Errors are one line on standard error and a non-zero exit code (2: wrong command line).
)";
}

}  // namespace qsahost
