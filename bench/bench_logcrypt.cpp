// Encrypting a 3 MB ring-buffer export with EncryptLogFile (key derivation, file reading and writing, counter mode
// and the authentication code) against the reference: AES-256-CTR through OpenSSL's EVP interface plus HMAC-SHA1
// over the same bytes in memory. An empty file shows the fixed cost of a call: the key derivation and the files.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/DriveMap.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/LogFileCrypto.h"

namespace {

constexpr size_t kExportBytes = 3 * 1024 * 1024;

// UTF-16 log lines with their byte-order mark, as the ring buffer exports them.
std::string RingBufferExport() {
  std::string text("\xFF\xFE", 2);
  for (long line = 0; text.size() < kExportBytes; ++line) {
    char narrow[160];
    const int length = std::snprintf(narrow, sizeof narrow,
                                     "%010ld INFO        27.12.2026 04:%02ld:%02ld.%03ld  +0.004  [4242:0x7f3a1c00]\t"
                                     "CRkHttpFile::SendXML request %ld done\r\n",
                                     line, line / 60 % 60, line % 60, line % 1000, line);
    for (int i = 0; i < length; ++i) text += std::string{narrow[i], '\0'};
  }
  text.resize(kExportBytes);
  return text;
}

// The export written to a file of its own for the benchmark's run.
class ExportFile {
 public:
  ExportFile() {
    char pattern[] = "/tmp/orvek-bench-logcrypt-XXXXXX";
    m_folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    std::ofstream(m_folder + "/export.log", std::ios::binary) << RingBufferExport();
    std::ofstream(m_folder + "/empty.log", std::ios::binary);
  }
  ~ExportFile() { std::filesystem::remove_all(m_folder); }
  std::u16string Windows(const char* name) const { return platform::MapToWindows(m_folder + "/" + name); }

 private:
  std::string m_folder;
};

void Encrypt(benchmark::State& state, const char* name, size_t bytes) {
  const ExportFile file;
  CAnsiBuffer password;
  password.Assign(kLogFilePassword);
  const std::u16string source = file.Windows(name);
  const std::u16string target = file.Windows("encrypted.crp");
  for (auto _ : state) {
    if (EncryptLogFile(password, source.c_str(), target.c_str()) != kEncryptLogDone) state.SkipWithError("failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_EncryptLogFile(benchmark::State& state) { Encrypt(state, "export.log", kExportBytes); }
BENCHMARK(BM_EncryptLogFile)->Unit(benchmark::kMillisecond);

void BM_EncryptEmptyLogFile(benchmark::State& state) { Encrypt(state, "empty.log", 0); }
BENCHMARK(BM_EncryptEmptyLogFile)->Unit(benchmark::kMillisecond);

void BM_ReferenceAesCtrHmacSha1(benchmark::State& state) {
  const std::string plain = RingBufferExport();
  std::string encrypted(plain.size(), '\0');
  const unsigned char key[32] = {1, 2, 3};
  const unsigned char macKey[32] = {4, 5, 6};
  const unsigned char iv[16] = {1};
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    int length = 0;
    EVP_EncryptInit_ex(cipher, EVP_aes_256_ctr(), nullptr, key, iv);
    EVP_EncryptUpdate(cipher, reinterpret_cast<unsigned char*>(encrypted.data()), &length,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int codeLength = 0;
    HMAC(EVP_sha1(), macKey, sizeof macKey, reinterpret_cast<const unsigned char*>(encrypted.data()),
         encrypted.size(), code, &codeLength);
    benchmark::DoNotOptimize(code);
  }
  EVP_CIPHER_CTX_free(cipher);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kExportBytes));
}
BENCHMARK(BM_ReferenceAesCtrHmacSha1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
