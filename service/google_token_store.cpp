/*
 * Reads and writes the two Google secrets inside a bracket that locks, opens the system database,
 * runs the work and closes it again. Both operations pass their work to that bracket as a lambda,
 * so neither handles the lock or the closing itself.
 */
#include "service/google_token_store.h"

#include <type_traits>
#include <utility>

#include "business/config/config_almacen.h"
#include "business/config/config_storage.h"
#include "service/tavenor_server_data.h"

TGoogleTokenStore::TGoogleTokenStore(std::recursive_mutex& bloqueo, TConfigAlmacen& config,
                                     std::function<void()> abrir, std::function<void()> cerrar)
    : bloqueo_(bloqueo), config_(config), abrir_(std::move(abrir)), cerrar_(std::move(cerrar)) {}

template <class F>
auto TGoogleTokenStore::ConBDSistema(F&& trabajo) {
  std::lock_guard bloqueo(bloqueo_);
  // Opening stays outside the try: if it throws, there is nothing to close and only the lock is
  // released.
  abrir_();
  try {
    if constexpr (std::is_void_v<decltype(trabajo())>) {
      trabajo();
      cerrar_();
    } else {
      // The result is held by value before closing, so the texts are read while the database is
      // still open.
      auto resultado = trabajo();
      cerrar_();
      return resultado;
    }
  } catch (...) {
    cerrar_();
    throw;
  }
}

TGoogleTokens TGoogleTokenStore::Leer() {
  return ConBDSistema([this] {
    return TGoogleTokens{config_.GetGoogleAuthCode(), config_.GetGoogleTokenRefresh()};
  });
}

void TGoogleTokenStore::Guardar(const TGoogleTokens& tokens) {
  ConBDSistema([&] {
    config_.SetGoogleAuthCode(tokens.AuthCode);
    config_.SetGoogleTokenRefresh(tokens.RefreshToken);
    // The storage never commits; closing the database would roll the writes back.
    if (auto* bd = dynamic_cast<TAppDBStorage*>(config_.GetStorageSistema())) {
      // Reached only after both setters have returned; if either throws, the commit is skipped and
      // the bracket closes the database.
      if (bd->Transaction().InTransaction()) bd->Transaction().Commit();
    }
  });
}

TGoogleTokenStore GoogleTokenStoreOf(TTavenorServerData& data) {
  return TGoogleTokenStore(data.BloqueoBDSistema(), data.ConfigAlmacen(),
                           [&data] { data.AbrirBDSistema(); }, [&data] { data.CerrarBDSistema(); });
}
