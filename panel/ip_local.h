// The machine's address as the control panel writes it into [DataSnap Server]
// HttpIp: the first IPv4 address of an interface that is up and not loopback, in
// the order the system lists its interfaces; "127.0.0.1" when there is none.
#pragma once

#include <string>

std::string PrimeraIPLocal();
