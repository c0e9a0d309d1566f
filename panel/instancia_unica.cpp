/*
 * Uses a local socket both as the lock and as the message channel between panels of one user. A
 * start calls AvisarPrimera first and goes on to Escuchar only when that returns false; the
 * listener turns a received "show" into MostrarPedido.
 */
#include "panel/instancia_unica.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace {
constexpr char kMostrar[] = "show\n";
}

QString TInstanciaUnica::NombrePorDefecto() {
  return QStringLiteral("Tavenor Server GUI-%1").arg(static_cast<qulonglong>(::getuid()));
}

TInstanciaUnica::TInstanciaUnica(QString nombre, QObject* parent) : QObject(parent), FNombre(std::move(nombre)) {}

bool TInstanciaUnica::AvisarPrimera() const {
  QLocalSocket socket;
  // Both ends must set this option, or the same name would mean two different sockets.
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(FNombre);
  if (!socket.waitForConnected(1000)) return false;
  socket.write(kMostrar);
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

bool TInstanciaUnica::Escuchar() {
  FServidor = new QLocalServer(this);
  FServidor->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!FServidor->listen(FNombre)) return false;
  connect(FServidor, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* cliente = FServidor->nextPendingConnection()) {
      connect(cliente, &QLocalSocket::readyRead, this, [this, cliente] {
        if (cliente->readAll().contains("show")) emit MostrarPedido();
        cliente->disconnectFromServer();
      });
      // Frees each socket once it disconnects; otherwise they would pile up until the server
      // object dies.
      connect(cliente, &QLocalSocket::disconnected, cliente, &QObject::deleteLater);
    }
  });
  return true;
}
