/*
 * Keeps the engaged sessions in one map behind one mutex, for threads that change them and threads
 * that wait for the changes. Update edits a stored record under the lock and then wakes the
 * waiters; the WaitFor methods hand their conditions to Wait, which tests them under the same
 * lock. Find gives a copy, so later changes need another call.
 */
#include "localservice/EngageSessions.h"

#include <algorithm>

namespace localservice {

size_t EngageRecord::FileCount() const {
  size_t count = 0;
  for (const EngagedAlbum& album : albums) count += album.files.size();
  return count;
}

const ReceivedUpload* EngageRecord::Upload(size_t album, size_t file) const {
  const auto found = std::find_if(uploads.begin(), uploads.end(), [&](const ReceivedUpload& upload) {
    return upload.album == album && upload.file == file;
  });
  // The pointer leads into uploads and holds only until that vector changes or the record dies, so
  // a copy from Find must outlive it.
  return found == uploads.end() ? nullptr : &*found;
}

void EngageSessions::Add(const EngageRecord& record) {
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    // A second Add of an id keeps the first record and its single place in m_order, so
    // WaitForSessions does not count it twice.
    if (m_records.emplace(record.sessionId, record).second) m_order.push_back(record.sessionId);
  }
  m_changed.notify_all();
}

std::optional<EngageRecord> EngageSessions::Find(const std::string& sessionId) const {
  const std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_records.find(sessionId);
  if (found == m_records.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> EngageSessions::SessionIds() const {
  const std::lock_guard<std::mutex> hold(m_lock);
  return m_order;
}

template <typename Change>
bool EngageSessions::Update(const std::string& sessionId, Change change) {
  {
    const std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_records.find(sessionId);
    if (found == m_records.end()) return false;
    // Runs with m_lock held, so a change must not call back into this object: the mutex is not
    // recursive.
    change(found->second);
  }
  m_changed.notify_all();
  return true;
}

bool EngageSessions::AddUpload(const std::string& sessionId, const ReceivedUpload& upload) {
  return Update(sessionId, [&](EngageRecord& record) {
    const auto earlier = std::find_if(record.uploads.begin(), record.uploads.end(), [&](const ReceivedUpload& seen) {
      return seen.album == upload.album && seen.file == upload.file;
    });
    // With (0,0) and (0,1) stored, a repeat of (0,0) leaves (0,1), (0,0): still two entries, so
    // the size counts distinct files.
    if (earlier != record.uploads.end()) record.uploads.erase(earlier);
    record.uploads.push_back(upload);
  });
}

bool EngageSessions::AddRefresh(const std::string& sessionId) {
  return Update(sessionId, [](EngageRecord& record) { ++record.refreshes; });
}

bool EngageSessions::AddPageServed(const std::string& sessionId) {
  return Update(sessionId, [](EngageRecord& record) { ++record.pagesServed; });
}

template <typename Condition>
bool EngageSessions::Wait(std::chrono::milliseconds limit, Condition condition) const {
  std::unique_lock<std::mutex> hold(m_lock);
  // The condition is tested before the first sleep too, so a change made before the call is not
  // missed.
  return m_changed.wait_for(hold, limit, condition);
}

bool EngageSessions::WaitForSessions(size_t count, std::chrono::milliseconds limit) const {
  return Wait(limit, [&] { return m_order.size() >= count; });
}

bool EngageSessions::WaitForUploads(const std::string& sessionId, size_t count, std::chrono::milliseconds limit) const {
  return Wait(limit, [&] {
    const auto found = m_records.find(sessionId);
    // An unknown session only makes the condition false, so a wait may start before the session is
    // added.
    return found != m_records.end() && found->second.uploads.size() >= count;
  });
}

bool EngageSessions::WaitForRefreshes(const std::string& sessionId, size_t count,
                                      std::chrono::milliseconds limit) const {
  return Wait(limit, [&] {
    const auto found = m_records.find(sessionId);
    return found != m_records.end() && found->second.refreshes >= count;
  });
}

}  // namespace localservice
