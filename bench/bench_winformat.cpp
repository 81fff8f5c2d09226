// The printf engine against the C library on the same text: winfmt::Format of a wide format against snprintf into a
// char buffer followed by the conversion of its text to a std::u16string, for a log-like line and for integers only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/types/WinFormat.h"

namespace {

constexpr const char16_t* kName = u"upload.chunk";
constexpr const char* kNarrowName = "upload.chunk";
constexpr const char16_t* kHost = u"album.example.net";
constexpr const char* kNarrowHost = "album.example.net";
constexpr uint64_t kBytes = 1234567890123ULL;

std::u16string Widened(const char* text, int length) {
  return length > 0 ? std::u16string(text, text + length) : std::u16string();
}

void EngineLogLine(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string text = winfmt::Format(u"%s = %d (%.2f) [%08x] %I64u %ls", kName, 42, 3.14159, 0xBEEFu, kBytes, kHost);
    benchmark::DoNotOptimize(text.data());
  }
}

void SnprintfLogLine(benchmark::State& state) {
  for (auto _ : state) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, "%s = %d (%.2f) [%08x] %llu %s", kNarrowName, 42, 3.14159,
                                0xBEEFu, static_cast<unsigned long long>(kBytes), kNarrowHost);
    std::u16string text = Widened(buffer, n);
    benchmark::DoNotOptimize(text.data());
  }
}

void EngineIntegers(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string text =
        winfmt::Format(u"%d %u %x %08X %I64d %-6d| %+.3d %#o", -12345, 4000000000u, 0xBEEFu, 0xC0FFEEu,
                       static_cast<int64_t>(-9000000000LL), 77, 5, 8);
    benchmark::DoNotOptimize(text.data());
  }
}

void SnprintfIntegers(benchmark::State& state) {
  for (auto _ : state) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, "%d %u %x %08X %lld %-6d| %+.3d %#o", -12345, 4000000000u,
                                0xBEEFu, 0xC0FFEEu, -9000000000LL, 77, 5, 8);
    std::u16string text = Widened(buffer, n);
    benchmark::DoNotOptimize(text.data());
  }
}

}  // namespace

BENCHMARK(EngineLogLine);
BENCHMARK(SnprintfLogLine);
BENCHMARK(EngineIntegers);
BENCHMARK(SnprintfIntegers);

BENCHMARK_MAIN();
