// The printf engine with typed arguments: the input picks a wide or narrow format, its text, and the kind and value
// of each argument; strings are real terminated strings and pointers point at real objects or are null.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "FuzzInput.h"
#include "platform/types/WinFormat.h"

using winfmt::FormatArg;

namespace {

// The arguments of one run and the strings they point at.
struct Arguments {
  std::vector<FormatArg> list;
  std::deque<std::u16string> wide;
  std::deque<std::string> narrow;
  int object = 0;
};

FormatArg MakeArgument(FuzzedDataProvider& input, Arguments& args) {
  FormatArg a;
  switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0: return a;
    case 1: return winfmt::ToFormatArg(input.ConsumeIntegral<long long>());
    case 2: return winfmt::ToFormatArg(input.ConsumeIntegral<unsigned long long>());
    case 3: return winfmt::ToFormatArg(input.ConsumeFloatingPoint<double>());
    case 4:
      args.wide.push_back(fuzz::TerminatedText(input.ConsumeRandomLengthString(64)));
      return winfmt::ToFormatArg(args.wide.back().c_str());
    case 5:
      args.narrow.push_back(input.ConsumeRandomLengthString(64));
      return winfmt::ToFormatArg(args.narrow.back().c_str());
    default:
      return input.ConsumeBool() ? winfmt::ToFormatArg(&args.object) : winfmt::ToFormatArg(nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool wide = input.ConsumeBool();
  const std::string format = input.ConsumeRandomLengthString(256);
  Arguments args;
  const int count = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < count; ++i) args.list.push_back(MakeArgument(input, args));
  winfmt::TypedArgSource source(args.list.data(), args.list.size());
  if (wide) {
    winfmt::FormatW(fuzz::TerminatedText(format).c_str(), source);
  } else {
    winfmt::FormatA(format.c_str(), source);
  }
  return 0;
}
