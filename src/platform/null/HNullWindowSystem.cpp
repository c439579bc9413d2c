/*
 * Models a window system that has no display. Creating a window only records its description and
 * counts it. Posted messages wait in a first-in, first-out queue that is created on the first
 * post, and PeekMessage drains it.
 */
#include <deque>

#include "platform/HWindowSystem.h"

struct CHNullWindowSystem::Queue {
  std::deque<HMSG> messages;
};

HWND CHNullWindowSystem::CreateMainWindow(const HWindowDesc& desc) {
  if (m_FailCreate) return nullptr;
  m_LastDesc = desc;
  ++m_WindowsCreated;
  PostMessage(HMSG{HWM_CREATE, 0, 0});
  // The handle is the running count turned into a pointer, so the first window gets 1 and a
  // successful call never returns null.
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(m_WindowsCreated));
}

bool CHNullWindowSystem::PeekMessage(HMSG* out) {
  if (!m_Queue || m_Queue->messages.empty()) return false;
  *out = m_Queue->messages.front();
  m_Queue->messages.pop_front();
  return true;
}

void CHNullWindowSystem::PostMessage(const HMSG& message) {
  if (!m_Queue) m_Queue = std::make_shared<Queue>();
  m_Queue->messages.push_back(message);
}
