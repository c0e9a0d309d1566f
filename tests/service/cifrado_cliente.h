// The password scrambling of the mobile clients, written from their side.
#pragma once

#include <string>
#include <string_view>

#include "service/password_scrambler.h"

// Each Windows-1252 byte XOR the key's high byte, the key then advanced by the
// byte sent; Base64 with "+", "/" and "=" replaced by the three tokens.
std::string CifrarComoCliente(std::string_view password, const TScramblerSettings& ajustes = {});
