// Who may call a method without a session: a setting that is empty or "*" lets
// any address in, "no" none, and otherwise lists addresses and networks
// ("192.0.2.7, 198.51.100.0/24, 2001:db8::/32"). IPv4 addresses seen as IPv6
// ("::ffff:192.0.2.7") match the IPv4 forms. An item that does not read matches
// nothing.
#pragma once

#include <string_view>

bool DireccionPermitida(std::string_view ajuste, std::string_view direccion);
