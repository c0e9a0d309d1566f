/*
 * Walks the system's interface list and returns the first usable IPv4 address as text, keeping the
 * loopback default when the list fails or nothing matches.
 */
#include "panel/ip_local.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

std::string PrimeraIPLocal() {
  std::string ip = "127.0.0.1";
  ifaddrs* lista = nullptr;
  if (::getifaddrs(&lista) != 0) return ip;
  for (const ifaddrs* i = lista; i != nullptr; i = i->ifa_next) {
    // An interface may carry no address at all, and the cast below holds only for AF_INET.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char texto[INET_ADDRSTRLEN] = {};
    const auto* direccion = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (::inet_ntop(AF_INET, &direccion->sin_addr, texto, sizeof texto) != nullptr) {
      ip = texto;
      break;
    }
  }
  ::freeifaddrs(lista);
  return ip;
}
