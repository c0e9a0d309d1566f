// One control panel per user: a local socket named from "Tavenor Server GUI" and
// the user's id, in the abstract namespace (no file is left behind by a crash).
// A second start asks the first to show itself and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class TInstanciaUnica : public QObject {
  Q_OBJECT

 public:
  static QString NombrePorDefecto();

  explicit TInstanciaUnica(QString nombre, QObject* parent = nullptr);

  // True when a running panel took the request to show itself.
  bool AvisarPrimera() const;
  // Becomes the first: listens for later starts. False when that failed.
  bool Escuchar();

 signals:
  void MostrarPedido();

 private:
  QString FNombre;
  QLocalServer* FServidor = nullptr;
};
