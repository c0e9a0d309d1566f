/*
 * Implements the shared Qt helpers: a mutex-guarded record of the targets asked for, a bounded
 * wait on the event loop, and a polling timer that closes a modal message box and keeps its text.
 */
#include "tests/qt_support/qt_fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

bool TOpenerGrabador::Abrir(const std::string& destino) {
  std::lock_guard lock(FMutex);
  FAbiertos.push_back(destino);
  return true;
}

std::vector<std::string> TOpenerGrabador::Abiertos() const {
  std::lock_guard lock(FMutex);
  return FAbiertos;
}

bool Esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite) {
  return QTest::qWaitFor(condicion, static_cast<int>(limite.count()));
}

struct TRespuestaModal::TImpl {
  QString texto;
  bool respondida = false;
};

TRespuestaModal::TRespuestaModal(std::chrono::milliseconds limite) : impl_(std::make_shared<TImpl>()) {
  auto* reloj = new QTimer(qApp);
  const auto fin = std::chrono::steady_clock::now() + limite;
  // The timer belongs to qApp and can outlive this object, so it holds the state weakly and
  // deletes itself once the object is gone or the limit has passed.
  std::weak_ptr<TImpl> debil = impl_;
  QObject::connect(reloj, &QTimer::timeout, reloj, [reloj, debil, fin] {
    auto impl = debil.lock();
    if (!impl || std::chrono::steady_clock::now() > fin) {
      reloj->deleteLater();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    auto* caja = qobject_cast<QMessageBox*>(modal);
    // No message box yet: the timer looks again 20 ms later.
    if (caja == nullptr) return;
    impl->texto = caja->text();
    impl->respondida = true;
    caja->done(QMessageBox::Ok);
    reloj->deleteLater();
  });
  reloj->start(20);
}

TRespuestaModal::~TRespuestaModal() = default;

QString TRespuestaModal::Texto() {
  Esperar([this] { return impl_->respondida; });
  return impl_->texto;
}
