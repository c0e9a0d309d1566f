// Secrets out of the debug log: what a client or a peer sends is logged there as
// it came (request targets, error texts with the values that failed), and may
// carry a password.
#pragma once

#include <string>
#include <string_view>

// `texto` with the value of every key named like a secret (FIELD_PASS, password,
// pwd, clave, contraseña, secret, token; any case) replaced by "***": JSON members
// ("FIELD_PASS":"x" and escaped forms) and key=value pairs (query strings, forms).
std::string EnmascararSecretos(std::string_view texto);
