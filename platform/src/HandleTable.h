// The process's table of open handles; internal to kplatform.
#pragma once

#include <memory>

#include "kplatform/Handle.h"

namespace platform::detail {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called when the handle is closed, before the table lets the object go; an object that a
  // blocked call still uses may outlive this.
  virtual void OnClose() {}
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> FindHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

}  // namespace platform::detail
