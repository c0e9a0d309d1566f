/*
 * Accepts loopback connections on a port the system picks and copies bytes both ways between each
 * client and a connection of its own to the target. One thread accepts, and each relayed client
 * has a thread that owns its two sockets. The mutex guards the list of open sockets and the list
 * of threads, while atomic flags carry the cut and the stop.
 */
#include "tests/support/relay_tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace {

int Conectar(const std::string& host, unsigned short port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

}  // namespace

TRelayTcp::TRelayTcp(std::string host, unsigned short port) : host_(std::move(host)), destino_(port) {
  escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
  const int uno = 1;
  ::setsockopt(escucha_, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t largo = sizeof a;
  if (::bind(escucha_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escucha_, 64) != 0 ||
      ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&a), &largo) != 0)
    throw std::runtime_error("relay: cannot listen");
  port_ = ntohs(a.sin_port);
  // Started last, once the socket listens and port_ is known.
  aceptador_ = std::thread([this] { Aceptar(); });
}

TRelayTcp::~TRelayTcp() {
  // Set before the shutdown that wakes accept, so the loop sees it and ends. With the accepting
  // thread joined, hilos_ no longer grows and can be walked without the lock.
  parar_ = true;
  ::shutdown(escucha_, SHUT_RDWR);
  aceptador_.join();
  ::close(escucha_);
  Cortar();
  for (std::thread& h : hilos_) h.join();
}

void TRelayTcp::Aceptar() {
  while (!parar_) {
    const int cliente = ::accept(escucha_, nullptr, nullptr);
    if (cliente < 0) continue;
    // During a cut the client does connect, but is closed at once with nothing relayed.
    if (cortado_) {
      ::close(cliente);
      continue;
    }
    std::lock_guard lock(mutex_);
    hilos_.emplace_back([this, cliente] { Relevar(cliente); });
  }
}

void TRelayTcp::Relevar(int cliente) {
  const int servidor = Conectar(host_, destino_);
  if (servidor < 0) {
    ::close(cliente);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    abiertos_.push_back(cliente);
    abiertos_.push_back(servidor);
  }
  pollfd fds[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
  char buf[16384];
  bool seguir = true;
  while (seguir && ::poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2 && seguir; ++i) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      // An end of stream, an error or a short send on either side ends both directions.
      seguir = n > 0 && ::send(fds[1 - i].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
    }
  }
  // Sockets leave the list and are closed under the lock, so Cortar cannot shut down a number the
  // system has already given to another socket.
  std::lock_guard lock(mutex_);
  for (int fd : {cliente, servidor}) {
    const auto it = std::find(abiertos_.begin(), abiertos_.end(), fd);
    if (it != abiertos_.end()) {
      abiertos_.erase(it);
      ::close(fd);
    }
  }
}

void TRelayTcp::Cortar() {
  cortado_ = true;
  std::lock_guard lock(mutex_);
  // Shutdown only wakes the relaying threads from poll; each closes its own pair afterwards.
  for (int fd : abiertos_) ::shutdown(fd, SHUT_RDWR);
}

void TRelayTcp::Restaurar() { cortado_ = false; }
