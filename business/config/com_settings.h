// TComSettings: the serial-port settings of a device (the scale, the order-card
// reader), filled by the terminal configuration's load.
#pragma once

#include <cstdint>
#include <string>

struct TComSettings {
  std::uint16_t ComNumber = 0;  // 1 = COM1
  std::uint32_t Baud = 9600;
  std::uint16_t DataBits = 8;
  std::uint16_t StopBits = 1;
  std::uint8_t Parity = 0;  // 0 none
  std::string SendChar;     // sent to ask the device for a reading
  std::uint32_t TriggerChar = 0;  // character code that ends a reading
  std::uint32_t TimeOut = 0;
  bool ASCII7 = false;
};
