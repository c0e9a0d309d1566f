// Run-time errors shared by the text, number and date conversions.
#pragma once

#include <stdexcept>
#include <string>

// A text or value that cannot be converted (bad number, bad date, bad encoding).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
