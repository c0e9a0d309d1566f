// A TCP relay on 127.0.0.1 in front of another server (the tests' Firebird): what
// goes through it can be cut, as a stopped server or a cut network would, and
// restored, without touching the server the other suites share.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TRelayTcp {
 public:
  TRelayTcp(std::string host, unsigned short port);
  ~TRelayTcp();
  TRelayTcp(const TRelayTcp&) = delete;
  TRelayTcp& operator=(const TRelayTcp&) = delete;

  unsigned short Port() const { return port_; }
  // Closes every relayed connection and refuses new ones until Restaurar.
  void Cortar();
  void Restaurar();

 private:
  void Aceptar();
  void Relevar(int cliente);

  const std::string host_;
  const unsigned short destino_;
  int escucha_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> parar_{false};
  std::atomic<bool> cortado_{false};
  std::mutex mutex_;
  std::vector<int> abiertos_;
  std::vector<std::thread> hilos_;
  std::thread aceptador_;
};
