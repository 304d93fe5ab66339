#include "fsenum/HandleBudget.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/OpenFiles.h"

namespace fsenum {

namespace {
std::mutex g_mutex;
std::size_t g_shared = 0;  // the shares of the walks running now
}  // namespace

HandleBudget::HandleBudget(std::size_t wanted) {
  wanted = std::max(wanted, kMinimum);
  const std::size_t limit = platform::OpenFileLimit();
  const std::size_t open = limit == SIZE_MAX ? 0 : platform::OpenFileCount();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (limit == SIZE_MAX) {
    m_granted = wanted;
    g_shared += m_granted;
    return;
  }
  // The handles open now include those the running walks hold, which their shares count again:
  // the estimate errs on the side of the program.
  const std::size_t taken = kReserve + limit / 16 + open + g_shared;
  const std::size_t free = limit > taken ? limit - taken : 0;
  m_granted = std::clamp(free, kMinimum, wanted);
  g_shared += m_granted;
}

HandleBudget::~HandleBudget() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shared -= std::min(g_shared, m_granted);
}

}  // namespace fsenum
