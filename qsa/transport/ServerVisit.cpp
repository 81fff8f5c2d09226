#include "qsa/transport/ServerVisit.h"

#include <atomic>

namespace {

// The visitor the dialogs registered; read by any thread that sends a request.
std::atomic<IRkServerVisit*> g_serverVisit{nullptr};

}  // namespace

void SetServerVisit(IRkServerVisit* visit) { g_serverVisit.store(visit); }

IRkServerVisit* GetServerVisit() { return g_serverVisit.load(); }
