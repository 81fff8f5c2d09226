// What the service dialogs ask of the central object that owns them. The dialogs sit in a layer below the central
// object, so the owner hands them these answers as calls when it creates them.
#pragma once

#include <functional>

#include "orvekqsa/HostInfoRecords.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

struct CRkQsaDlgOwnerCalls {
  // The host's latched abort request.
  std::function<bool()> isAbortRequested;
  // The host's partner-download record: the settings variant when setting is true.
  std::function<void(TQuimbrelDownloadInfo* record, bool setting)> getQuimbrelRecord;
  // The host's desired languages in order, fall-backs included.
  std::function<void(TDesiredLanguageList* languages)> getDesiredLanguages;
  // The current mandator; empty for none.
  std::function<CString()> getMandator;
  // The index of the run's indexed settings.
  DWORD servicesVariant = 0;
};
