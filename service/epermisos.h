// EPermisos: raised when an outside service (the Google login) refuses access.
// Its message is the text given, unchanged.
#pragma once

#include <stdexcept>

class EPermisos : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
