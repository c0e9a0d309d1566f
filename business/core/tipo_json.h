// How a stored value becomes the value of a key in the JSON records the clients
// read. NULL reads as the kind's empty value.
#pragma once

#include <cstdint>

enum class TTipoValorJSON : std::uint8_t {
  Ninguno,      // the column does not travel to the clients
  Texto,        // JSON string; NULL is ""
  Decimal,      // JSON string in the 15-digit general form; NULL is "0"
  EnteroTexto,  // JSON string of the integer; NULL is "0"
  Entero,       // JSON number; NULL is 0
  Cifrado,      // JSON string of the text scrambled for the clients (a password)
  FechaHora,    // JSON string "dd/mm/yyyy hh:nn:ss"; NULL is the ERP's zero date, 30/12/1899 00:00:00
  Fecha,        // JSON string "dd/mm/yyyy"; NULL is "30/12/1899"
  Hora,         // JSON string "hh:nn:ss"; NULL is "00:00:00"
  ColorRGB,     // JSON string of a colour stored blue-green-red, as red-green-blue
                // (ColorRGB of json_valores.h); NULL is "0". Goes out only
};
