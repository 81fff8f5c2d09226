// Switches the calling thread to a named C locale (uselocale) for the lifetime of the object.
#pragma once

#include <clocale>

class ScopedThreadLocale {
 public:
  explicit ScopedThreadLocale(const char* name) : m_locale(newlocale(LC_ALL_MASK, name, nullptr)) {
    if (m_locale) m_previous = uselocale(m_locale);
  }
  ~ScopedThreadLocale() {
    if (!m_locale) return;
    uselocale(m_previous);
    freelocale(m_locale);
  }
  ScopedThreadLocale(const ScopedThreadLocale&) = delete;
  ScopedThreadLocale& operator=(const ScopedThreadLocale&) = delete;

  bool Active() const { return m_locale != nullptr; }

 private:
  locale_t m_locale;
  locale_t m_previous = nullptr;
};
