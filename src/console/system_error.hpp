#pragma once

// The system's description of an error number, for the console's device error and for
// the tools' messages alike: "No space left on device", "Broken pipe".

#include <cstring>

namespace console {

// The description, or nullptr when the system has none for the number. Takes no memory.
inline const char* system_error_description(int error_number) {
#if defined(__GLIBC__)
  return strerrordesc_np(error_number);
#else
  return std::strerror(error_number);
#endif
}

}  // namespace console
