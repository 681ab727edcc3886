#pragma once
// Counted locks a program opens and closes through the toolkit's own calls.

namespace tvk {

// Closes one level of a counted lock: an end without its beginning (a
// program's unbalanced call) leaves the count at 0. True when this end
// opened the lock.
template <class T>
bool LowerLock(T& counter) {
  if (counter <= 0) return false;
  return --counter == 0;
}

}  // namespace tvk
