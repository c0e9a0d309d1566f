/*
 * Opens a serial device and sends bytes to it. Abrir uses non-blocking mode for the opening alone
 * and clears it at the end, so that Escribir can wait for the device. Escribir needs a successful
 * open first.
 */
#include "desktop/puerto_serie.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

void TPuertoSerie::Abrir(const std::string& dispositivo) {
  Cerrar();
  // Without O_NONBLOCK the open could wait for a carrier that a display never raises.
  const int fd = ::open(dispositivo.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EPuertoSerie("Error abriendo puerto", errno);
  // Stored before the settings are read, so the descriptor has an owner if the next step throws.
  fd_.emplace(fd);
  termios ajustes{};
  if (::tcgetattr(fd, &ajustes) != 0) throw EPuertoSerie("Error configurando puerto", errno);
  ::cfmakeraw(&ajustes);
  ::cfsetispeed(&ajustes, B9600);
  ::cfsetospeed(&ajustes, B9600);
  // The size bits form a field, which must be cleared before CS8 is set.
  ajustes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  ajustes.c_cflag |= CS8 | CLOCAL | CREAD;
  ajustes.c_cc[VMIN] = 1;
  ajustes.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &ajustes);
  ::ioctl(fd, TIOCEXCL);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

void TPuertoSerie::Escribir(std::string_view bytes) {
  if (!Abierto()) throw EPuertoSerie("Error, el puerto no está abierto", EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_->get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EPuertoSerie("Error enviando datos al puerto", errno);
    }
    // A write may take part of the data; the loop sends the remainder.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}
