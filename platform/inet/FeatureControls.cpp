#include "platform/inet/FeatureControls.h"

#include <atomic>

#include "platform/types/ErrorCodes.h"

namespace {

// One switch per feature; any thread may set or ask.
std::atomic<bool> g_features[FEATURE_ENTRY_COUNT];

bool Known(INTERNETFEATURELIST feature) { return feature >= 0 && feature < FEATURE_ENTRY_COUNT; }

}  // namespace

HRESULT CoInternetSetFeatureEnabled(INTERNETFEATURELIST feature, DWORD flags, BOOL enable) {
  if (!Known(feature) || flags != SET_FEATURE_ON_PROCESS) return E_INVALIDARG;
  g_features[feature].store(enable != FALSE);
  return S_OK;
}

HRESULT CoInternetIsFeatureEnabled(INTERNETFEATURELIST feature, DWORD flags) {
  if (!Known(feature) || flags != GET_FEATURE_FROM_PROCESS) return E_INVALIDARG;
  return g_features[feature].load() ? S_OK : S_FALSE;
}
