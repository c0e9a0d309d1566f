// The serial port of a point-of-sale device (a customer pole display): a device
// path such as /dev/ttyS0 or /dev/ttyUSB0, opened read-write, exclusively, never
// as the controlling terminal, at 9600 baud, 8 data bits, no parity, 1 stop bit,
// raw. Writes block until the system has taken every byte.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/os/unique_fd.h"

// `Codigo` is the errno of the failure.
class EPuertoSerie : public std::runtime_error {
 public:
  EPuertoSerie(const std::string& mensaje, int codigo) : std::runtime_error(mensaje), Codigo(codigo) {}
  int Codigo;
};

class TPuertoSerie {
 public:
  // Closes a port already open, then opens `dispositivo`. Raises "Error abriendo
  // puerto" when it cannot be opened (the port is then closed) and "Error
  // configurando puerto" when its settings cannot be read (it stays open, as a
  // device that takes bytes without settings may still show them). Applying the
  // settings is not checked.
  void Abrir(const std::string& dispositivo);
  bool Abierto() const { return fd_.has_value(); }
  // Raises "Error, el puerto no está abierto" (EBADF) when closed, and "Error
  // enviando datos al puerto" when a write fails.
  void Escribir(std::string_view bytes);
  void Cerrar() { fd_.reset(); }

 private:
  std::optional<TUniqueFd> fd_;
};
