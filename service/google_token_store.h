// The Google authorisation code and refresh token kept in the system database's
// CONFIG (section "Google"), read and written through TConfigAlmacen.
//
// Every read and write holds the system-database lock from before opening the
// system database to after closing it, also when it fails. A write commits the
// system storage's transaction before the database is closed. Both are secrets:
// never logged.
#pragma once

#include <functional>
#include <mutex>
#include <string>

class TConfigAlmacen;
class TTavenorServerData;

struct TGoogleTokens {
  std::string AuthCode;
  std::string RefreshToken;
};

class TGoogleTokenStore {
 public:
  // `config` must have its system storage plugged in between `abrir` and
  // `cerrar`. The lock and the configuration must outlive the store.
  TGoogleTokenStore(std::recursive_mutex& bloqueo, TConfigAlmacen& config,
                    std::function<void()> abrir, std::function<void()> cerrar);

  // Empty texts for what is not stored (or when the system database did not open).
  TGoogleTokens Leer();
  // Writes both and commits. Raises when the system database is not open or the
  // write fails (nothing is committed then).
  void Guardar(const TGoogleTokens& tokens);

 private:
  template <class F>
  auto ConBDSistema(F&& trabajo);

  std::recursive_mutex& bloqueo_;
  TConfigAlmacen& config_;
  std::function<void()> abrir_;
  std::function<void()> cerrar_;
};

// The store over the data module: BloqueoBDSistema, AbrirBDSistema,
// CerrarBDSistema and ConfigAlmacen. The module must outlive the store.
TGoogleTokenStore GoogleTokenStoreOf(TTavenorServerData& data);
