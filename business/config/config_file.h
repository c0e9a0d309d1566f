// TConfigFile: the terminal and company configuration of one workstation.
//
// So far it holds the two price settings that TConfigAlmacen takes from an
// attached configuration; loading and saving come with the rest of the class.
#pragma once

class TConfigFile {
 public:
  TConfigFile() = default;
  TConfigFile(const TConfigFile&) = delete;
  TConfigFile& operator=(const TConfigFile&) = delete;

  // General\IvaIncPrecios: sale prices include VAT.
  bool IvaIncPrecios = true;
  // General\RecIncPrecios: sale prices include the equivalence surcharge.
  bool RecIncPrecios = false;
};
