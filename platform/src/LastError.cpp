/*
 * Keeps a separate last-error code for each thread, starting at ERROR_SUCCESS.
 */
#include "kplatform/LastError.h"

namespace platform {

namespace {
thread_local std::uint32_t tLastError = ERROR_SUCCESS;
}

std::uint32_t GetLastError() { return tLastError; }
void SetLastError(std::uint32_t code) { tLastError = code; }

}  // namespace platform
