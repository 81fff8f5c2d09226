// The cases of the host program, one a ctest case: each loads the library itself and answers through g_failures.
#pragma once

#include "HostLibrary.h"

namespace hostexports {

void RunExports(const CaseArguments& arguments);
void RunDefinedExports(const CaseArguments& arguments);
void RunReferencesReset(const CaseArguments& arguments);
void RunReferencesKept(const CaseArguments& arguments);
void RunServices(const CaseArguments& arguments);
void RunLogThreads(const CaseArguments& arguments);
void RunLogReentrant(const CaseArguments& arguments);
void RunLogBlocked(const CaseArguments& arguments);
void RunUserData(const CaseArguments& arguments);
void RunDirectory(const CaseArguments& arguments);
void RunLogfile(const CaseArguments& arguments);
void RunPlanted(const CaseArguments& arguments);

}  // namespace hostexports
