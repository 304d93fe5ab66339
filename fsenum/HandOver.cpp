#include "fsenum/HandOver.h"

#include "platform/Clock.h"
#include "platform/MessageTarget.h"

namespace fsenum {

HandOver::HandOver(BatchSettings settings) : m_settings(settings) {
  m_batch.reserve(m_settings.files);
}

void HandOver::Add(const std::wstring& category, scan::FileProperty&& record) {
  if (!Collecting()) return;
  const std::int64_t now = platform::CoarseMilliseconds();
  if (m_batch.empty()) m_firstAt = now;
  // The record takes the store's form here, on the enumerator's thread: the window's thread only
  // copies it.
  m_batch.Add(category, record);
  if (m_batch.size() >= m_settings.files || now - m_firstAt >= m_settings.delayMs) Send();
}

void HandOver::Add(const std::wstring& category, std::string_view folder, std::string_view name,
                   std::int64_t size, scan::OleDateTime modified) {
  if (!Collecting()) return;
  const std::int64_t now = platform::CoarseMilliseconds();
  if (m_batch.empty()) m_firstAt = now;
  m_batch.Add(category, folder, name, size, modified);
  if (m_batch.size() >= m_settings.files || now - m_firstAt >= m_settings.delayMs) Send();
}

void HandOver::SendIfDue() {
  if (platform::CoarseMilliseconds() - m_firstAt >= m_settings.delayMs) Send();
}

void HandOver::Send() {
  if (m_batch.empty()) return;
  struct Clear {
    scan::FoundBatch& batch;
    ~Clear() { batch.clear(); }
  } clear{m_batch};
  const platform::TargetHandle target = scan::NotifyWindow.load();
  if (!platform::IsTarget(target) || scan::EnumFinished.IsSet()) return;
  platform::Send(target, scan::WM_ENUM_FILE_FOUND, m_batch);
}

}  // namespace fsenum
