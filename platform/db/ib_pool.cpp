/*
 * Lends database attachments from idle lists kept per key, weighing lent plus idle ones against a
 * limit. Tomar takes a slot, and Devolver or Descartar gives it back and wakes the waiters. Caido
 * and Respondio open and close a per-server circuit that Tomar checks while it waits. FMutex
 * guards both maps, and a background thread closes attachments left idle too long.
 */
#include "platform/db/ib_pool.h"

#include <vector>

#include "platform/db/ib_internal.h"

TPoolConexiones::TPoolConexiones(TAjustesPool ajustes, const TClock& reloj)
    : FAjustes(std::move(ajustes)), FReloj(reloj) {
  FBarrendero = std::thread([this] {
    std::unique_lock lock(FMutex);
    // A quarter of the idle limit, at least 100 ms: the default 300000 ms gives a sweep every
    // 75000 ms.
    const auto intervalo = std::max(FAjustes.inactividadMaxima / 4, std::chrono::milliseconds(100));
    while (!FParado) {
      FParar.wait_for(lock, intervalo, [this] { return FParado; });
      if (FParado) break;
      // CerrarInactivas locks FMutex itself, so holding it here would deadlock.
      lock.unlock();
      CerrarInactivas();
      lock.lock();
    }
  });
}

TPoolConexiones::~TPoolConexiones() {
  {
    std::lock_guard lock(FMutex);
    FParado = true;
  }
  FParar.notify_all();
  // Once the sweeper has ended, FBases can be walked without the lock.
  FBarrendero.join();
  for (auto& [clave, base] : FBases)
    for (TConexion& c : base.libres) Cerrar(c);
}

void TPoolConexiones::Cerrar(TConexion& conexion) {
  conexion.cache.reset();  // frees its statements first
  if (conexion.attachment == nullptr) return;
  auto* quiet = ibx_detail::Quiet();
  conexion.attachment->detach(quiet);
  // A successful detach also releases the interface; after a failed one the reference must be
  // dropped by hand.
  if (quiet->getState() & Firebird::IStatus::STATE_ERRORS) conexion.attachment->release();
  conexion.attachment = nullptr;
}

std::size_t TPoolConexiones::Abiertas() const {
  std::lock_guard lock(FMutex);
  std::size_t n = 0;
  for (const auto& [clave, base] : FBases) n += base.prestadas + base.libres.size();
  return n;
}

std::size_t TPoolConexiones::Libres() const {
  std::lock_guard lock(FMutex);
  std::size_t n = 0;
  for (const auto& [clave, base] : FBases) n += base.libres.size();
  return n;
}

std::size_t TPoolConexiones::CerrarInactivas() {
  std::vector<TConexion> viejas;
  {
    std::lock_guard lock(FMutex);
    const auto limite = FReloj.Steady() - FAjustes.inactividadMaxima;
    for (auto& [clave, base] : FBases)
      while (!base.libres.empty() && base.libres.front().devuelta <= limite) {
        viejas.push_back(std::move(base.libres.front()));
        base.libres.pop_front();
      }
  }
  // Detaching talks to the server, so it runs outside the lock.
  for (TConexion& c : viejas) Cerrar(c);
  if (!viejas.empty()) FDevuelta.notify_all();
  return viejas.size();
}

TPoolConexiones::TConexion TPoolConexiones::Tomar(const std::string& clave, const std::string& servidor,
                                                 bool& sonda) {
  std::unique_lock lock(FMutex);
  sonda = false;
  // While the server is marked unreachable only its probe waits for a slot.
  const auto cortado = [&] {
    const auto found = FServidores.find(servidor);
    if (found == FServidores.end() || !found->second.caido || sonda) return false;
    if (found->second.sondeando) return true;
    // The first lease to get here claims the probe under the lock; later ones see sondeando and
    // are cut.
    found->second.sondeando = sonda = true;
    return false;
  };
  // The reference survives the wait: rehashing an unordered_map does not move its elements, and
  // FBases is never erased from.
  TBase& base = FBases[clave];
  bool corte = false;
  const bool hay = FDevuelta.wait_for(lock, FAjustes.esperaMaxima, [&] {
    corte = cortado();
    // With a limit of 64, 60 lent and 4 idle pass by reusing one, while 64 lent must wait.
    return corte || !base.libres.empty() || base.prestadas + base.libres.size() < FAjustes.maximoPorBase;
  });
  if (corte) throw EIBError(kTextoServidorNoResponde);
  if (!hay) {
    // Gives the probe up; left set, it would keep cutting the leases that follow.
    if (sonda) FServidores[servidor].sondeando = sonda = false;
    throw EIBError("Se ha agotado la espera de una conexión libre con la base de datos (" +
                   std::to_string(FAjustes.maximoPorBase) + " en uso)");
  }
  // Counted before any attach, so an empty result holds its slot too.
  ++base.prestadas;
  if (base.libres.empty()) return {};
  TConexion conexion = std::move(base.libres.back());
  base.libres.pop_back();
  return conexion;
}

void TPoolConexiones::Devolver(const std::string& clave, TConexion conexion) {
  conexion.devuelta = FReloj.Steady();
  {
    std::lock_guard lock(FMutex);
    TBase& base = FBases[clave];
    if (base.prestadas > 0) --base.prestadas;
    base.libres.push_back(std::move(conexion));
  }
  // Waiters for different keys share this condition, so waking just one could pick one that cannot
  // proceed.
  FDevuelta.notify_all();
}

void TPoolConexiones::Respondio(const std::string& servidor) {
  if (FNoResponden.load() == 0) return;
  std::lock_guard lock(FMutex);
  const auto found = FServidores.find(servidor);
  if (found != FServidores.end()) FServidores.erase(found);
  FNoResponden = FServidores.size();
}

void TPoolConexiones::Caido(const std::string& servidor) {
  {
    std::lock_guard lock(FMutex);
    TServidor& s = FServidores[servidor];
    s.caido = true;
    // Lets the next lease become the new probe.
    s.sondeando = false;
    FNoResponden = FServidores.size();
  }
  // Those waiting for a slot on it fail now.
  FDevuelta.notify_all();
}

bool TPoolConexiones::NoResponde(const std::string& servidor) const {
  if (FNoResponden.load() == 0) return false;
  std::lock_guard lock(FMutex);
  const auto found = FServidores.find(servidor);
  return found != FServidores.end() && found->second.caido;
}

void TPoolConexiones::Descartar(const std::string& clave) {
  {
    std::lock_guard lock(FMutex);
    TBase& base = FBases[clave];
    if (base.prestadas > 0) --base.prestadas;
  }
  FDevuelta.notify_all();
}
