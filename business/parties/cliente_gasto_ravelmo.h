// TClienteGastoRavelmo: a customer whose point-of-sale tickets are charged to a
// hotel account (the terminal configuration's list). A plain record in a header of
// its own: the control panel compiles the configuration without the customer.
#pragma once

#include <cstdint>
#include <string>

struct TClienteGastoRavelmo {
  std::int32_t Cliente = 0;
  std::string Cargo;  // the hotel charge code
};

// By value (the configuration's change check).
inline bool operator==(const TClienteGastoRavelmo& a, const TClienteGastoRavelmo& b) {
  return a.Cliente == b.Cliente && a.Cargo == b.Cargo;
}
