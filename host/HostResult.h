// The host's error path: a failed call of the component becomes one exception carrying what was being done and the
// component's answer, which main prints as one readable line.
#pragma once

#include <stdexcept>
#include <string>

#include "orvekqsa/BaseTypes.h"

namespace qsahost {

inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT kPointer = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004u);

class HostError : public std::runtime_error {
 public:
  HostError(HRESULT result, const std::string& what, const std::string& detail = {});
  HRESULT Result() const { return m_result; }

 private:
  HRESULT m_result;
};

// The result as text: its hexadecimal value and, for the common ones, what it means.
std::string DescribeResult(HRESULT result);
// Throws HostError when result is a failure.
void CheckResult(HRESULT result, const std::string& what, const std::string& detail = {});

}  // namespace qsahost
