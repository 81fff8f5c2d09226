// RkString against std::u16string on the same inputs: copying, appending, formatting and searching.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/types/WinFormat.h"
#include "rkosal/RkString.h"
#include "rkosal/RkStringFormat.h"

namespace {

using RkOSAL::RkString;

std::u16string Sample(size_t length) {
  std::u16string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char16_t>(u'a' + (i * 7) % 26);
  return text;
}

// Found only at the end of the searched text, so every search scans all of it.
constexpr const char16_t* kNeedle = u"ZYXWVUTS";

std::u16string Haystack(size_t length) { return Sample(length - 8) + kNeedle; }

void RkStringCopy(benchmark::State& state) {
  const RkString source(Sample(static_cast<size_t>(state.range(0))).c_str());
  for (auto _ : state) {
    RkString copy(source);
    benchmark::DoNotOptimize(copy.c_str());
  }
}

void U16StringCopy(benchmark::State& state) {
  const std::u16string source = Sample(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::u16string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}

// Builds a text of range(0) pieces of 16 characters.
void RkStringAppend(benchmark::State& state) {
  const std::u16string piece = Sample(16);
  for (auto _ : state) {
    RkString text;
    for (int64_t i = 0; i < state.range(0); ++i) text += piece.c_str();
    benchmark::DoNotOptimize(text.c_str());
  }
}

void U16StringAppend(benchmark::State& state) {
  const std::u16string piece = Sample(16);
  for (auto _ : state) {
    std::u16string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += piece.c_str();
    benchmark::DoNotOptimize(text.data());
  }
}

constexpr const char16_t* kFormat = u"%s = %d (%.2f) [%08x]";

// The format above behind range(0) literal characters.
std::u16string FormatText(int64_t literal) { return Sample(static_cast<size_t>(literal)) + kFormat; }

void RkStringFormat(benchmark::State& state) {
  const std::u16string name = Sample(12);
  const std::u16string format = FormatText(state.range(0));
  for (auto _ : state) {
    RkString text;
    RkOSAL::FormatTyped(text, format.c_str(), name.c_str(), 42, 3.14159, 0xBEEFu);
    benchmark::DoNotOptimize(text.c_str());
  }
}

void U16StringFormat(benchmark::State& state) {
  const std::u16string name = Sample(12);
  const std::u16string format = FormatText(state.range(0));
  for (auto _ : state) {
    std::u16string text = winfmt::Format(format.c_str(), name.c_str(), 42, 3.14159, 0xBEEFu);
    benchmark::DoNotOptimize(text.data());
  }
}

void RkStringFind(benchmark::State& state) {
  const RkString text(Haystack(static_cast<size_t>(state.range(0))).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(text.Find(kNeedle));
}

void U16StringFind(benchmark::State& state) {
  const std::u16string text = Haystack(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(text.find(kNeedle));
}

}  // namespace

BENCHMARK(RkStringCopy)->Arg(16)->Arg(200)->Arg(1000);
BENCHMARK(U16StringCopy)->Arg(16)->Arg(200)->Arg(1000);
BENCHMARK(RkStringAppend)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(U16StringAppend)->Arg(4)->Arg(64)->Arg(4096);
BENCHMARK(RkStringFormat)->Arg(0)->Arg(200);
BENCHMARK(U16StringFormat)->Arg(0)->Arg(200);
BENCHMARK(RkStringFind)->Arg(64)->Arg(1000);
BENCHMARK(U16StringFind)->Arg(64)->Arg(1000);

BENCHMARK_MAIN();
