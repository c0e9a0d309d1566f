// TPoolConexiones: open attachments kept between the calls that use them, so that
// a call leases one instead of attaching (an attach costs milliseconds; a lease
// no round trip). One pool serves every database; attachments are grouped by
// database name, user, password and character set.
//
// A TIBDatabase given a pool (SetPool) leases on Open and gives back on Close:
// the attachment returns with no active transaction and no open statement (the
// database rolls them back and closes them first), and keeps its prepared
// statements for the next lease. An idle attachment lent is checked by its first
// request (ib_database.h): a broken one (the server restarted, the network was
// cut) is dropped and a new one attached in its place.
//
// At most `maximoPorBase` attachments per database are open at once (idle ones
// included); Open waits up to `esperaMaxima` for one to come back and then raises
// EIBError. Attachments idle longer than `inactividadMaxima` are closed by a
// sweeper thread. Thread-safe.
//
// A short circuit per server (the host and port of the database names): once an
// attachment to a server had to be cut because the server answered nothing, not
// even a cancel, or an attach to it failed on the network or waited out its
// connect time-out, the server is marked unreachable. Then one lease at a time goes through as its probe (its ping or
// attach bounded by the connect time-out) and every other lease on that server,
// waiting or new, fails at once with kTextoServidorNoResponde instead of waiting
// its turn; requests of attachments already leased are cut at once. The first
// attachment that answers again (a ping, an attach) closes the circuit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/rtl/clock.h"

namespace Firebird {
class IAttachment;
}
namespace ibx_detail {
class StatementCache;
}

// The error of a lease on a server marked unreachable.
inline constexpr const char* kTextoServidorNoResponde = "El servidor de la base de datos no responde";

struct TAjustesPool {
  std::size_t maximoPorBase = 64;
  std::chrono::milliseconds esperaMaxima{15000};
  std::chrono::milliseconds inactividadMaxima{300000};
};

class TPoolConexiones {
 public:
  // `reloj` times the idle attachments; it must outlive the pool.
  explicit TPoolConexiones(TAjustesPool ajustes = {}, const TClock& reloj = SystemClock());
  // Detaches every idle attachment; leased ones must have come back.
  ~TPoolConexiones();
  TPoolConexiones(const TPoolConexiones&) = delete;
  TPoolConexiones& operator=(const TPoolConexiones&) = delete;

  const TAjustesPool& Ajustes() const { return FAjustes; }
  // Attachments open (leased and idle) and idle, over every database.
  std::size_t Abiertas() const;
  std::size_t Libres() const;
  // Detaches the idle attachments older than the idle limit; returns how many.
  std::size_t CerrarInactivas();

  // ---- for TIBDatabase
  struct TConexion {
    Firebird::IAttachment* attachment = nullptr;
    std::unique_ptr<ibx_detail::StatementCache> cache;
    std::chrono::steady_clock::time_point devuelta{};
  };
  // A slot for `clave` on `servidor`: an idle attachment, or an empty one for
  // the caller to attach (and then give back, or Descartar when the attach
  // failed). Raises EIBError when none frees up in time, or at once when the
  // server is marked unreachable and the caller is not its probe; `sonda` says
  // whether it is (it then ends the probe with Respondio or Caido).
  TConexion Tomar(const std::string& clave, const std::string& servidor, bool& sonda);
  void Devolver(const std::string& clave, TConexion conexion);
  // Frees the slot of an attachment that is gone (detached or never made).
  void Descartar(const std::string& clave);

  // The short circuit: a server answered (closes it, ends a probe), did not
  // (opens it, ends a probe), or is marked unreachable now.
  void Respondio(const std::string& servidor);
  void Caido(const std::string& servidor);
  bool NoResponde(const std::string& servidor) const;

 private:
  struct TBase {
    std::deque<TConexion> libres;  // the most recently returned at the back
    std::size_t prestadas = 0;
  };
  struct TServidor {
    bool caido = false;
    bool sondeando = false;
  };
  static void Cerrar(TConexion& conexion);

  const TAjustesPool FAjustes;
  const TClock& FReloj;
  mutable std::mutex FMutex;
  std::condition_variable FDevuelta;
  std::condition_variable FParar;
  std::unordered_map<std::string, TBase> FBases;
  std::unordered_map<std::string, TServidor> FServidores;  // only those marked unreachable
  std::atomic<std::size_t> FNoResponden{0};                // FServidores.size(), read without the lock
  bool FParado = false;
  std::thread FBarrendero;
};
